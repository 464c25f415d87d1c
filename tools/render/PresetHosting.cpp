/*
 * Lists, checks, loads and saves the presets of one hosted processor for the renderer. The checks
 * are meant to run before a render starts, loading before its first block and saving after its
 * last. Nothing is kept here: the preset list, the current preset and the load flag all live in
 * the processor, and failures come back as a juce::Result with the text for the user.
 */
#include "PresetHosting.h"

#include "presets/PresetFolders.h"
#include "presets/ToProperName.h"

namespace lumenara::render
{

juce::String describePresets (InternalPlugin& processor)
{
    processor.refreshPresetsNow();

    juce::String text;
    for (const auto& name : processor.presetNames)
    {
        const auto pack = processor.getMetaForPreset (name)["pack"].toString();
        text << (pack.isNotEmpty() ? pack : juce::String ("-")) << '\t' << name << '\n';
    }
    return text;
}

juce::Result checkPresetName (InternalPlugin& processor, const juce::String& name)
{
    // The list is reread first, so a preset file added or removed since the last scan counts in
    // the answer.
    processor.refreshPresetsNow();

    // The name is normalised and trimmed before the search, which ignores case.
    if (processor.presetNames.contains (toProperName (name).trim(), true))
        return juce::Result::ok();

    const auto& known = processor.presetNames;
    return juce::Result::fail ("no preset " + name.quoted() + " for " + processor.getName() + "; "
                               + (known.isEmpty() ? juce::String ("it has none") : "known presets: " + known.joinIntoString (", ")));
}

juce::Result checkPresetNameToSave (InternalPlugin& processor, const juce::String& rawName)
{
    // What saveCurrentPresetAs() requires of a name, and the folder it writes into.
    const auto name = toProperName (rawName).trim();
    // A name that toFileSafe would alter is refused, not saved under a spelling the user did not
    // ask for.
    if (name.isEmpty() || PresetFolders::toFileSafe (name) != name)
        return juce::Result::fail (rawName.quoted() + " cannot name a preset: a preset name has at most 128 characters, not all of them blanks, "
                                   "and none of " + juce::String ("\"#@,;:<>*^|?\\/") + "; nothing was rendered");

    // The check creates the folder when it is absent, and tests write access only once it exists.
    const auto folder = PresetFolders::getUserPresetFile (processor.getName(), PresetFolders::userPack, name).getParentDirectory();
    if (! folder.createDirectory() || ! folder.hasWriteAccess())
        return juce::Result::fail ("the preset " + name.quoted() + " cannot be saved: the folder " + folder.getFullPathName()
                                   + " cannot be written; nothing was rendered");

    return juce::Result::ok();
}

juce::Result loadPresetForRender (InternalPlugin& processor, const juce::String& name, bool stateOrInstrumentGiven)
{
    if (name.isNotEmpty())
    {
        if (auto r = checkPresetName (processor, name); r.failed())
            return r;

        processor.loadPreset (name, true);

        // Success is judged by the processor's current preset name, compared in the same
        // normalised, case-blind way as in checkPresetName.
        if (! processor.getCurrentPresetName().equalsIgnoreCase (toProperName (name).trim()))
            return juce::Result::fail ("the preset " + name.quoted() + " could not be loaded (see the log)");

        return juce::Result::ok();
    }

    // A host's first block would load it, in the middle of the render: it goes first instead,
    // and the block finds nothing left to do.
    if (! stateOrInstrumentGiven && processor.loadsDefaultPreset && processor.getPresetFile (processor.defaultPresetName).existsAsFile())
        processor.loadPreset (processor.defaultPresetName, false);
    else
        processor.loadRequested = true;

    return juce::Result::ok();
}

juce::Result savePresetAfterRender (InternalPlugin& processor, const juce::String& name, juce::File& written)
{
    if (auto r = processor.saveCurrentPresetAs (name); r.failed())
        return juce::Result::fail ("the preset " + name.quoted() + " was not saved: " + r.getErrorMessage());

    // Reached only after a successful save, so on failure the caller's file keeps its value.
    written = processor.getPresetFile (name);
    return juce::Result::ok();
}

} // namespace lumenara::render

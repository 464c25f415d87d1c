// The processor's side of presets: finding, loading and saving ".fx" files, and stepping
// through the known presets.

#include "InternalPlugin.h"

#include "BoundedFileRead.h"

#include "SafeFileWriter.h"
#include "globals.h"

namespace
{
    /** A preset name is used as a file name: nothing in it may lead out of the Presets folder. */
    bool isSafePresetName (const juce::String& name)
    {
        return name.isNotEmpty() && ! name.containsAnyOf ("/\\:") && name != "." && ! name.contains ("..");
    }

    juce::File newestPresetIn (const juce::File& folder, const juce::String& name)
    {
        juce::File newest;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, name + ".fx", juce::File::findFiles))
            if (newest == juce::File() || entry.getModificationTime() > newest.getLastModificationTime())
                newest = entry.getFile();
        return newest;
    }
}

juce::File InternalPlugin::getPresetFile (const juce::String& name) const
{
    if (! isSafePresetName (name))
        return {};

    // Of several copies the newest is used; none is deleted.
    for (auto root : { SharedFolders::getUserFolder ("Presets"), SharedFolders::getMachineFolder ("Presets") })
    {
        const auto folder = root.getChildFile (getName());
        if (auto f = newestPresetIn (folder, name); f.existsAsFile() && f.isAChildOf (root))
            return f;
    }

    return SharedFolders::getUserFolder ("Presets").getChildFile (getName()).getChildFile ("User").getChildFile (name + ".fx");
}

juce::ValueTree InternalPlugin::loadPresetXml (const juce::File& file) const
{
    // A file that cannot be parsed is reported and left alone: it may be the user's own work.
    // Presets arrive from the service too: only a regular file of a size a preset can have
    // (its state as hex text, twice the largest state) is read.
    juce::String text;
    if (const auto read = BoundedFileRead::readText (file, 2 * maxStateBytes + 1024 * 1024, text); read.failed())
    {
        juce::Logger::writeToLog ("Cannot read the preset: " + read.getErrorMessage());
        return {};
    }

    auto xml = juce::parseXML (text);
    if (xml == nullptr || xml->getNumAttributes() == 0)
    {
        juce::Logger::writeToLog ("Cannot read the preset " + file.getFullPathName());
        return {};
    }

    return juce::ValueTree::fromXml (*xml);
}

void InternalPlugin::loadPreset (const juce::String& name, bool force)
{
    loadRequested = true;

    if (name == getCurrentPresetName() && ! force)
        return;

    const auto file = getPresetFile (name);
    if (! file.existsAsFile())
        return;

    auto preset = loadPresetXml (file);
    if (! preset.isValid())
        return;

    juce::MemoryBlock state;
    state.loadFromHexString (preset["state"].toString());
    setMetadata (preset);
    metaTree.setProperty ("name", preset.getProperty ("preset_name", name), nullptr);

    setStateFromData (state.getData(), (int) state.getSize(), false);
}

void InternalPlugin::nextPreset()
{
    if (presetNames.isEmpty())
        return;

    const auto i = presetNames.indexOf (getCurrentPresetName());
    loadPreset (presetNames[(i + 1) % presetNames.size()], false);
}

void InternalPlugin::prevPreset()
{
    if (presetNames.isEmpty())
        return;

    const auto i = presetNames.indexOf (getCurrentPresetName());
    loadPreset (presetNames[(i <= 0 ? presetNames.size() : i) - 1], false);
}

void InternalPlugin::clearMetaAndState()
{
    metaTree = juce::ValueTree ("meta");
    stateTree = juce::ValueTree ("state");
}

void InternalPlugin::setMetadata (juce::ValueTree tree)
{
    const juce::ScopedTryLock sl (loadSaveLock);
    if (! sl.isLocked())
        return;

    metaTree.copyPropertiesFrom (tree, nullptr);
    if (auto asset = tree.getChildWithName ("asset"); asset.isValid())
        metaTree.addChild (asset.createCopy(), 0, nullptr);
    metaTree.removeChild (metaTree.getChildWithName ("state"), nullptr);
}

bool InternalPlugin::isPresetOwned() const
{
    return (bool) metaTree.getProperty ("owned", false);
}

void InternalPlugin::setPresetOwned (bool owned)
{
    if (isPresetOwned() != owned)
        metaTree.setProperty ("owned", owned, nullptr);
}

void InternalPlugin::saveCurrentPreset()
{
    const auto name = getCurrentPresetName();
    if (! isSafePresetName (name))
        return;

    juce::MemoryBlock state;
    {
        juce::MemoryOutputStream out (state, false);
        SaveVar (false).writeToStream (out);
    }

    juce::ValueTree preset ("Preset");
    preset.copyPropertiesFrom (metaTree, nullptr);
    preset.setProperty ("product_name", MySharedData::getCurrentProductName(), nullptr);
    preset.setProperty ("product_version", (double) MySharedData::getCurrentProductVersion(), nullptr);
    preset.setProperty ("preset_name", name, nullptr);
    preset.setProperty ("state", juce::String::toHexString (state.getData(), (int) state.getSize()), nullptr);

    const auto file = SharedFolders::getUserFolder ("Presets").getChildFile (getName()).getChildFile ("User").getChildFile (name + ".fx");
    if (auto r = SafeFileWriter::replaceWithText (file, preset.toXmlString()); r.failed())
        juce::Logger::writeToLog ("Cannot save the preset " + name + ": " + r.getErrorMessage());
}

void InternalPlugin::setFavorite (int index, const juce::String& name)
{
    while (favourites.size() <= index)
        favourites.add ({});
    favourites.set (index, name);
}

juce::String InternalPlugin::getFavorite (int index)
{
    const auto f = favourites[index];
    return f.isNotEmpty() ? f : getProgramName (index);
}

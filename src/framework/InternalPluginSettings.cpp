// Per-plugin settings: what belongs to a kind of plug-in rather than to a preset (favourites,
// MIDI maps, inversions, window settings), read once by the master and written when it closes.

#include "InternalPlugin.h"

#include "SafeFileWriter.h"

void InternalPlugin::loadSettings()
{
    if (juce::Thread::currentThreadShouldExit())
        return;

    settingsTree = sharedData->getSettingsFor (getName());
    settingsTree.setProperty ("pluginName", getName(), nullptr);

    // A changed "Live" reaches applyLiveMode() through its change message, on the message thread.
    liveParam.loadScene (settingsTree);

    armToRec = (bool) settingsTree.getProperty ("armToRec", armToRec);

    for (int i = 0; i < 10; ++i)
        favourites.insert (i, settingsTree.getProperty ("favorite" + juce::String (i)).toString());

    for (int i = 0; i < getNumParams(); ++i)
        if (auto* p = getControlParameter (i))
            p->loadSettings (settingsTree);

    settingsLoaded (settingsTree);
}

void InternalPlugin::saveSettings()
{
    for (int i = 0; i < 10; ++i)
        settingsTree.setProperty ("favorite" + juce::String (i), favourites[i], nullptr);

    liveParam.saveScene (settingsTree);
    settingsTree.setProperty ("armToRec", armToRec, nullptr);

    for (int i = 0; i < getNumParams(); ++i)
        if (auto* p = getControlParameter (i))
            p->saveSettings (settingsTree);

    if (! settingsTree.hasProperty ("pluginName"))
        return;

    // The file is named after the plug-in, which comes from our own code; anything that could
    // leave the Settings folder is refused all the same.
    const auto name = settingsTree["pluginName"].toString();
    if (name.isEmpty() || name.containsAnyOf ("/\\") || name.contains (".."))
    {
        juce::Logger::writeToLog ("Not saving settings under the name " + name.quoted());
        return;
    }

    juce::ValueTree file (juce::Identifier (name.isNotEmpty() ? name : juce::String ("Plugin")));
    file.copyPropertiesAndChildrenFrom (settingsTree, nullptr);

    juce::MemoryOutputStream out;
    file.writeToStream (out);

    if (auto r = SafeFileWriter::replaceWithData (MySharedData::getSettingsFileFor (name), out.getData(), out.getDataSize()); r.failed())
        juce::Logger::writeToLog ("Cannot save the settings of " + name + ": " + r.getErrorMessage());
}

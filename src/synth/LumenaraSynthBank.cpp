// The synthesizer's sample banks: writing the bank of the current sounds, reading the bank a
// preset names, and finding the bank's files.

#include "LumenaraSynthAP.h"

#include "SampleBankFiles.h"
#include "SampleBankWriter.h"
#include "StoppableLock.h"

#include "framework/globals.h"
#include "presets/PresetAsset.h"

juce::Result LumenaraSynthAP::saveSFZToFile (const juce::File& treeFile)
{
    SampleBankWriter::SoundList sounds;
    {
        const juce::SpinLock::ScopedLockType sl (instrument.getSoundListLock());
        sounds.addArray (instrument.getSoundList());
    }

    return SampleBankWriter::write (sounds, treeFile);
}

//==============================================================================
juce::String LumenaraSynthAP::getSampleBankName()
{
    juce::String name;
    const auto asset = metaTree.getChildWithName ("asset");

    // A downloaded preset names its bank through its asset, the bank's audio clip; an asset
    // the service has not described yet is asked about, and the other names serve meanwhile.
    if (asset["title"].toString().isNotEmpty())
    {
        const auto candidate = PresetAsset::getAssetFile (metaTree).getFileNameWithoutExtension();

        if (candidate.endsWith (" Sample") || candidate.endsWith ("_sample"))
            name = candidate.dropLastCharacters (7);
    }
    else
    {
        askAboutUntitledAsset();
    }

    if (name.isEmpty())
        name = metaTree["SampleBankName"].toString();

    if (name.isEmpty())
        name = stateTree["SampleBankName"].toString();

    return SampleBankFiles::makeBankName (name);
}

void LumenaraSynthAP::askAboutUntitledAsset()
{
    // Once for each asset (its clip, else the bank it names): every reply and every save asks
    // for the bank name, and a clip the service does not know stays untitled.
    const auto subject = juce::String (PresetAsset::getAssetId (metaTree)) + "/" + metaTree["SampleBankName"].toString();
    {
        const juce::SpinLock::ScopedLockType sl (untitledAssetLock);
        if (subject == untitledAssetAsked)
            return;

        untitledAssetAsked = subject;
    }

    refreshAssetMeta (false);
}

juce::File LumenaraSynthAP::getSampleBankSFZFile()
{
    const auto name = getSampleBankName();
    if (name.isEmpty())
        return {};

    for (auto root : { SharedFolders::getUserFolder ("Presets"), SharedFolders::getMachineFolder ("Presets") })
        if (auto found = SampleBankFiles::findNewest (root.getChildFile ("SFZ"), name + ".fx"); found.isAChildOf (root))
            return found;

    // No service in reach to have uploaded and downloaded it: the bank this machine imported.
    if (auto imported = SampleBankFiles::childNamed (SampleBankFiles::getImportFolder(), name); imported.existsAsFile())
        return imported;

    // The factory preset's bank ships with the plug-in.
    if (auto bundled = findDefaultInstrument(); bundled.getFileName() == name)
        return bundled;

    return {};
}

juce::File LumenaraSynthAP::getSampleBankAudioFile()
{
    const auto name = getSampleBankName();
    const auto asset = metaTree.getChildWithName ("asset");

    if (name.isEmpty() || ! asset.hasProperty ("producer_id"))
        return {};

    auto producer = juce::String (asset["producer_id"].toString().getIntValue());
    if (producer == "5462")
        producer = "1";

    const auto folder = SharedFolders::getUserFolder ("Downloads").getChildFile ("API").getChildFile ("Media")
                                                                 .getChildFile (producer).getChildFile (SampleBankFiles::productFolder);

    auto fileName = SampleBankFiles::audioFileNameFor (name);
    auto file = SampleBankFiles::childNamed (folder, fileName);

    if (! file.existsAsFile())
    {
        fileName = fileName.replaceCharacter (' ', '_');
        file = SampleBankFiles::childNamed (folder, fileName);

        if (producer != "-1" && ! file.existsAsFile())
            file = SampleBankFiles::childNamed (folder, fileName.removeCharacters ("#'%$&"));
    }

    return file;
}

juce::File LumenaraSynthAP::findPresetBankAudio (const juce::String& sample)
{
    // An asset that says nothing yet (a downloaded preset whose metadata came empty) is asked
    // about first, and the walk waits for the answer: its link names the audio, and its
    // producer the folder a download of it lands in, by which its arrival is recognised.
    if (metaTree.getChildWithName ("asset").getNumProperties() == 0)
        refreshAssetMeta (true);

    // The audio a preset's asset links to, once downloaded, when the link names this bank.
    const auto serviceName = SfzInstrument::toServiceSampleName (sample);
    const auto link = metaTree.getChildWithName ("asset")["download_link"].toString();

    if (serviceName.isNotEmpty() && link.endsWith (serviceName))
        if (auto file = PresetAsset::getLocalFileForDownload (juce::URL (link)); file.existsAsFile())
            return file;

    return {};
}

void LumenaraSynthAP::requestBankAudio (const juce::String& sample)
{
    const auto url = PresetAsset::getAssetURL (metaTree);

    if (! url.isEmpty())
        apiAdaptor.download (url);
    else if (const auto id = PresetAsset::getAssetId (metaTree); id != -1)
        apiAdaptor.downloadAudio (id, SampleBankFiles::productFolder, true);
    else
        apiAdaptor.downloadAudio (SfzInstrument::toServiceSampleName (sample), SampleBankFiles::productFolder);
}

//==============================================================================
void LumenaraSynthAP::loadSampleBank()
{
    const auto name = getSampleBankName();

    // A scene without a bank keeps the instrument that plays (the default one, or one loaded
    // on its own): emptying it would leave the synthesizer silent.
    if (name.isEmpty())
        return;

    const auto treeFile = getSampleBankSFZFile();

    // Nothing on disk to replace the instrument with, or the very bank being read already (the
    // default instrument at start-up): whatever plays or loads goes on.
    if (treeFile == juce::File())
    {
        apiAdaptor.downloadPreset (name, "SFZ", "User");
        return;
    }

    if (loader.isBusy() && loader.getLastFile() == treeFile)
        return;

    loader.stop();
    const StoppableLock walking (instrument.getWalkLock());
    if (! walking.isLocked())
        return;

    // A session restored over the bank that already plays (unchanged on disk) keeps it.
    if (instrument.isLoadedFrom (treeFile))
        return;

    if (instrument.loadReplacing (treeFile).wasOk())
        return;

    // Whatever played before plays on while the bank is asked for; its arrival reloads the
    // preset.
    const auto bank = instrument.getSFZTree();

    if (const auto global = bank.getChildWithName ("global"); global.hasProperty ("sample"))
    {
        requestBankAudio (global["sample"].toString());
    }
    else
    {
        juce::Logger::writeToLog (getName() + ": " + instrument.getMessages().joinIntoString ("; ") + "; asking for it again");
        apiAdaptor.downloadPreset (name, "SFZ", "User");
    }
}

void LumenaraSynthAP::refreshPreset()
{
    const auto name = getCurrentPresetName();

    if (name.isNotEmpty())
    {
        // Only the downloaded copies, which the service gives again; a bank imported here
        // may be the only one there is.
        const auto downloads = SharedFolders::getUserFolder ("Downloads");
        const auto sfzPresets = SharedFolders::getUserFolder ("Presets").getChildFile ("SFZ");

        if (auto audio = getSampleBankAudioFile(); audio.isAChildOf (downloads))
            audio.deleteFile();

        if (auto tree = getSampleBankSFZFile(); tree.isAChildOf (sfzPresets))
            tree.deleteFile();

        const StoppableLock walking (instrument.getWalkLock());
        instrument.clearSounds();
    }

    clearMetaAndState();
    loadPreset (name, true);
}

juce::String LumenaraSynthAP::getCurrentPresetDebug()
{
    auto orZero = [] (const juce::var& v) { return v.toString().isNotEmpty() ? v.toString() : juce::String ("0"); };

    // The bank tree is replaced by imports and bank reads; one that runs now shows as 0.
    juce::String bankVersion;
    {
        const juce::ScopedTryLock sl (instrument.getWalkLock());
        if (sl.isLocked())
            bankVersion = instrument.getSFZTree()["product_version"].toString();
    }

    juce::StringArray lines;
    lines.add (orZero (getCurrentPresetName()));
    lines.add (orZero (metaTree["product_version"]));
    lines.add (orZero (metaTree.getChildWithName ("asset")["artist"]));
    lines.add (orZero (getSampleBankName()) + " : " + orZero (bankVersion));
    return lines.joinIntoString ("\n");
}

// Importing SFZ instruments into sample banks: on a loader thread when asked on the message
// thread, inline on any other; the staff re-import, the file chooser and the batch import.

#include "LumenaraSynthAP.h"

#include "framework/FailureGuard.h"

#include "DrumsetExporter.h"
#include "SampleBankFiles.h"
#include "StoppableLock.h"

#include "framework/FolderWalk.h"
#include "framework/MidiLearner.h"
#include "framework/globals.h"
#include "framework/MySharedData.h"

namespace
{
    /** Counts an import for as long as it runs, whichever way it leaves. */
    struct ImportCounter
    {
        explicit ImportCounter (std::atomic<int>& c) : count (c)    { ++count; }
        ~ImportCounter()                                             { --count; }
        std::atomic<int>& count;
    };
}

bool LumenaraSynthAP::loadSFZFile (const juce::File& sfzFile, bool newPreset)
{
    if (isLoading())
    {
        setImportResult (juce::Result::fail ("a scene is loading; " + sfzFile.getFileName() + " was not imported"));
        return false;
    }

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        // One import at a time: the message thread cannot wait for one, so it refuses.
        if (isImporting())
        {
            setImportResult (juce::Result::fail ("another import is still running; " + sfzFile.getFileName() + " was not imported"));
            return false;
        }

        sfzLoader = std::make_unique<SFZLoader> (*this, sfzFile, newPreset);
        return true;
    }

    setImportResult (FailureGuard::run ("importing " + sfzFile.getFullPathName(), [&] { return importSFZ (sfzFile, newPreset); }));
    return true;
}

bool LumenaraSynthAP::isImporting() const
{
    return importsRunning.load() > 0 || (sfzLoader != nullptr && sfzLoader->isRunning());
}

juce::Result LumenaraSynthAP::getLastImportResult() const
{
    const juce::ScopedLock sl (importResultLock);
    return lastImportResult;
}

void LumenaraSynthAP::setImportResult (const juce::Result& r)
{
    if (r.failed())
        juce::Logger::writeToLog (getName() + ": SFZ import: " + r.getErrorMessage());

    const juce::ScopedLock sl (importResultLock);
    lastImportResult = r;
}

juce::Result LumenaraSynthAP::importSFZ (const juce::File& sfzFile, bool newPreset)
{
    const ImportCounter counting (importsRunning);

    const auto bankName = SampleBankFiles::makeBankName (sfzFile.getFileNameWithoutExtension());
    if (bankName.isEmpty())
        return juce::Result::fail ("\"" + sfzFile.getFileName() + "\" cannot name a sample bank");

    if (! sfzFile.existsAsFile())
        return juce::Result::fail (sfzFile.getFullPathName() + " does not exist");

    // The metadata is the load/save thread's too, and a running import (or instrument load)
    // owns the instrument: this one waits for both, in the order the load/save thread takes
    // them, and can still be stopped while it waits.
    const StoppableLock presetState (loadSaveLock);
    if (! presetState.isLocked())
        return juce::Result::fail ("stopped before " + sfzFile.getFileName() + " was imported");

    loader.stop();

    const StoppableLock walking (instrument.getWalkLock());
    if (! walking.isLocked())
        return juce::Result::fail ("stopped before " + sfzFile.getFileName() + " was imported");

    // The user chose this instrument: the default preset is not loaded over it.
    loadRequested = true;

    if (newPreset)
        clearMetaAndState();

    // A file that yields nothing to play leaves the instrument that plays.
    const auto loaded = instrument.loadReplacing (sfzFile);

    if (newPreset)
    {
        const auto version = juce::String (MySharedData::getCurrentProductVersion(), 2);

        metaTree.setProperty ("name", bankName, nullptr);
        metaTree.setProperty ("pack", sfzFile.getParentDirectory().getFileNameWithoutExtension(), nullptr);
        metaTree.setProperty ("comments", juce::String(), nullptr);
        metaTree.setProperty ("tags", juce::String(), nullptr);
        metaTree.setProperty ("product_name", getName(), nullptr);
        metaTree.setProperty ("version", version, nullptr);
        metaTree.setProperty ("product_version", version, nullptr);
    }

    if (juce::Thread::currentThreadShouldExit())
        return juce::Result::fail ("stopped while " + sfzFile.getFileName() + " was imported");

    // A bank with nothing in it is not written, and the preset does not name it: it would
    // ask the service for a bank that never existed every time it loads.
    if (loaded.failed())
    {
        const auto problems = instrument.getMessages();
        return juce::Result::fail (loaded.getErrorMessage() + (problems.size() > 1 ? " (" + problems.joinIntoString ("; ") + ")" : juce::String()));
    }

    const auto treeFile = SampleBankFiles::childNamed (SampleBankFiles::getImportFolder(), bankName);
    const auto written = saveSFZToFile (treeFile);

    if (written.failed())
        return juce::Result::fail ("the sample bank " + bankName + " was not written: " + written.getErrorMessage());

    metaTree.setProperty ("SampleBankName", bankName, nullptr);
    metaTree.setProperty ("asset_name", SampleBankFiles::audioFileNameFor (bankName), nullptr);

    sendChangeMessage();
    return juce::Result::ok();
}

void LumenaraSynthAP::clearSounds()
{
    instrument.clearSounds();
}

void LumenaraSynthAP::downloadSampleBank (const juce::File& audioFile)
{
    const auto name = audioFile.getFileName();
    auto info = apiAdaptor.getClipInfoForFilename (name, true, {});

    if (! info.hasProperty ("id") && name.containsChar (' '))
        info = apiAdaptor.getClipInfoForFilename (name.replaceCharacter (' ', '_'), true, {});

    if (! info.hasProperty ("id"))
    {
        displayMessageWindow ("Clip Not Found");
        return;
    }

    apiAdaptor.downloadAudio ((int) info["id"], SampleBankFiles::productFolder, true);
}

juce::Result LumenaraSynthAP::exportAsDrumset()
{
    // The preset name comes from preset data: it names one folder inside "drums", nothing else.
    const auto drums = SharedFolders::getDesktop().getChildFile ("drums");
    const auto presetName = juce::File::createLegalFileName (metaTree["preset_name"].toString()).trim();
    auto folder = SampleBankFiles::childNamed (drums, presetName);

    if (folder == juce::File())
        folder = drums;

    DrumsetExporter::SoundList sounds;
    {
        const juce::SpinLock::ScopedLockType sl (instrument.getSoundListLock());
        sounds.addArray (instrument.getSoundList());
    }

    const auto result = DrumsetExporter::exportSounds (sounds, folder);
    if (result.failed())
        juce::Logger::writeToLog (getName() + ": drum export: " + result.getErrorMessage());

    return result;
}

//==============================================================================
void LumenaraSynthAP::reimportSFZ()
{
    const auto onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();

    // A load holds the load/save lock for its whole length: wait for it to end first, then
    // take the lock, never the other way round.
    while (! onMessageThread && isLoading())
    {
        if (juce::Thread::currentThreadShouldExit())
            return;

        juce::Thread::sleep (40);
    }

    std::unique_ptr<StoppableLock> presetState;
    if (! onMessageThread)
    {
        presetState = std::make_unique<StoppableLock> (loadSaveLock);
        if (! presetState->isLocked())
            return;
    }

    auto name = getSampleBankName();
    if (name.isEmpty())
        name = getCurrentPresetName();

    // Names compared as they are, never as a pattern.
    const auto wanted = name + ".sfz";
    const auto caseSensitive = juce::File::areFileNamesCaseSensitive();
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("SFZ");
    juce::Array<juce::File> matches;

    if (name.isNotEmpty() && folder.isDirectory())
        FolderWalk::forEachFile (folder, "*", [&] (const juce::File& file)
        {
            if (const auto n = file.getFileName(); caseSensitive ? n == wanted : n.equalsIgnoreCase (wanted))
                matches.add (file);
            return true;
        });

    if (matches.isEmpty())
    {
        displayMessageWindow ("SFZ - NO MATCH");
    }
    else if (matches.size() == 1)
    {
        displayMessageWindow ("FOUND !");
        loadSFZFile (matches.getFirst(), false);
    }
}

//==============================================================================
void LumenaraSynthAP::launchSFZChooser()
{
    sfzChooser = std::make_unique<juce::FileChooser> ("Load SFZ File", juce::File(), "*.sfz", true, false, nullptr);

    sfzChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             [safeThis = juce::WeakReference<InternalPlugin> (this)] (const juce::FileChooser& chooser)
                             {
                                 if (auto* synth = dynamic_cast<LumenaraSynthAP*> (safeThis.get()))
                                     synth->importChosenSFZ (chooser.getResult());
                             });
}

void LumenaraSynthAP::importChosenSFZ (const juce::File& chosen)
{
    // A cancelled chooser gives no file.
    if (chosen.existsAsFile())
        loadSFZFile (chosen, true);
}

//==============================================================================
bool LumenaraSynthAP::startBatchImport (const juce::File& folder)
{
    if (batchUploader != nullptr && batchUploader->isRunning())
        return false;

    batchUploader = std::make_unique<SFZ_Batch_Uploader> (*this, folder);
    return true;
}

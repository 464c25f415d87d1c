/*
 * Drives the owning synthesizer through a batch of SFZ imports on a worker thread. The constructor
 * starts run(), which hands the files it finds to importOne() one by one, and that method steps
 * through load, import, bank upload, save and preset upload. The steps work on the owner's current
 * preset, so their order matters and waitWhileBusy() stands between them. Outcomes go through
 * note() into the report, which reportLock guards because another thread may be reading it.
 */
#include "SFZ_Batch_Uploader.h"

#include "LumenaraSynthAP.h"
#include "SampleBankFiles.h"

#include "framework/BoundedFileRead.h"
#include "framework/BoundedThreadStop.h"
#include "framework/FolderWalk.h"
#include "framework/Tolerance.h"
#include "framework/globals.h"

SFZ_Batch_Uploader::SFZ_Batch_Uploader (LumenaraSynthAP& o, const juce::File& folderToImport)
    : juce::Thread ("SFZ_Batch_Uploader"), owner (o), folder (folderToImport)
{
    startThread();
}

SFZ_Batch_Uploader::~SFZ_Batch_Uploader()
{
    BoundedThreadStop::stopForDestruction (*this);
}

juce::StringArray SFZ_Batch_Uploader::getReport() const
{
    const juce::ScopedLock sl (reportLock);
    return report;
}

void SFZ_Batch_Uploader::note (const juce::String& presetName, const juce::String& outcome)
{
    const auto line = presetName + ": " + outcome;
    juce::Logger::writeToLog ("SFZ batch: " + line);

    // Locked only for the append, so a slow log write does not hold up getReport().
    const juce::ScopedLock sl (reportLock);
    report.add (line);
}

// False means the thread was asked to stop; importOne() then returns at once, without a report
// line.
bool SFZ_Batch_Uploader::waitWhileBusy()
{
    while (owner.isLoadingOrSaving() || owner.apiAdaptor.isDownloading())
    {
        if (threadShouldExit())
            return false;

        wait (50);
    }

    // Asked again because the loop may not have been entered at all, or the stop may have come
    // just as the work ended.
    return ! threadShouldExit();
}

void SFZ_Batch_Uploader::run()
{
    if (const auto list = SharedFolders::getDesktop().getChildFile (listFileName); list.exists())
        if (const auto read = BoundedFileRead::readText (list, 1024 * 1024, filter); read.failed())
            note (listFileName, read.getErrorMessage());

    for (const auto& sfz : FolderWalk::findFiles (folder, "*.sfz"))
    {
        if (threadShouldExit())
            return;

        importOne (sfz);
    }
}

void SFZ_Batch_Uploader::importOne (const juce::File& sfz)
{
    const auto base = sfz.getFileNameWithoutExtension();

    // A plain substring test: a list naming "Grand Piano" lets "Piano" through as well.
    if (filter.isNotEmpty() && ! filter.contains (base))
        return;

    const auto name = SampleBankFiles::makeBankName (base);
    if (name.isEmpty())
    {
        note (base, "not imported: the name cannot name a preset");
        return;
    }

    if (const auto existing = owner.getPresetFile (name); existing.existsAsFile())
    {
        const auto preset = owner.loadPresetXml (existing);
        // A preset without a version reads as -1.0, which does not match the current version, so
        // it is imported again.
        if (approxEqual ((float) preset.getProperty ("product_version", -1.0), MySharedData::getCurrentProductVersion()))
        {
            note (name, "already current, passed over");
            return;
        }
    }

    owner.loadPreset (name, false);

    if (! waitWhileBusy())
        return;

    if (! owner.loadSFZFile (sfz, true) || owner.getLastImportResult().failed())
    {
        note (name, "not imported: " + owner.getLastImportResult().getErrorMessage());
        return;
    }

    // A failed bank upload does not end the work on this file: the result is kept for the last
    // report line and the preset is still saved.
    const auto bankUpload = owner.uploadSampleBank (false);

    if (! waitWhileBusy())
        return;

    // The save below takes whichever preset is current, so it must not run when that is another
    // one.
    if (owner.getCurrentPresetName() != name)
    {
        note (name, "imported, but it did not become the current preset; not saved");
        return;
    }

    owner.saveCurrentPreset();

    if (! waitWhileBusy())
        return;

    const auto presetFile = owner.getPresetFile (name);
    auto meta = owner.metaTree;

    if (! meta.hasProperty ("product_name"))
    {
        note (name, "saved; not uploaded: the preset names no product");
        return;
    }

    // The folder's whole name, dots included ("pack" stops at the last dot).
    meta.setProperty ("pack_name", sfz.getParentDirectory().getFileName(), nullptr);

    const auto reply = owner.apiAdaptor.uploadPreset (meta, presetFile, true);

    juce::StringArray problems;
    if (bankUpload.failed())
        problems.add ("bank upload failed: " + bankUpload.getErrorMessage());
    if (! reply.isValid())
        problems.add ("preset upload failed: " + owner.apiAdaptor.getLastError());

    note (name, problems.isEmpty() ? juce::String ("imported, saved and uploaded") : "imported and saved; " + problems.joinIntoString ("; "));
}

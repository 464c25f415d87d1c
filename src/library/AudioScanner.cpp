/*
 * Turns a list of folders into batches of measured files on a worker thread. A submitted job first
 * waits for the catalogue event, then walks its folders, and each file that passes the name checks
 * is measured and added to the batch. Full batches go out during the walk and the remainder after
 * it. Cancellation is polled while waiting and before each file.
 */
#include "AudioScanner.h"

#include "framework/AudioFileOpener.h"
#include "framework/FolderWalk.h"
#include "framework/MySharedData.h"

AudioScanner::AudioScanner (Delivery delivery, juce::WaitableEvent& catalogueReadEvent)
    : LatestJobThread ("Audio Scanner"),
      deliver (std::move (delivery)),
      catalogueRead (catalogueReadEvent)
{
    AudioFileOpener::registerFormats (formats);
}

AudioScanner::~AudioScanner()
{
    stopForDestruction();
}

void AudioScanner::scan (const juce::StringArray& folders, int scanNumber)
{
    submit ({ folders, scanNumber });
}

bool AudioScanner::waitForCatalogue()
{
    // Waiting in slices of 50 ms lets a cancelled job or a closing owner end the wait even if the
    // event never comes.
    while (! catalogueRead.wait (50))
        if (isJobCancelled())
            return false;
    return true;
}

void AudioScanner::perform (std::pair<juce::StringArray, int>& job)
{
    if (! waitForCatalogue())
        return;

    std::vector<Found> batch;
    batch.reserve (batchSize);

    juce::Array<juce::File> folders;
    for (const auto& path : job.first)
        if (juce::File::isAbsolutePath (path))
            folders.add (juce::File (path));

    walk (folders, job.second, batch);

    // Also reached after a cancelled walk. With 600 files the walk sends 256 twice and this sends
    // the last 88.
    if (! batch.empty())
        deliver (std::move (batch));
}

void AudioScanner::walk (const juce::Array<juce::File>& folders, int scanNumber, std::vector<Found>& batch)
{
    const auto productFolderName = MySharedData::getCurrentProductName();

    // One walk over all the folders: folders that links lead into each other are entered once.
    FolderWalk::forEachFile (folders, formats.getWildcardForAllFormats(), [&] (const juce::File& file)
    {
        // False ends the whole walk, while true below only moves on to the next file.
        if (isJobCancelled())
            return false;

        if (file.getParentDirectory().getFileName() == productFolderName || AudioFileFacts::isPreviewName (file))
            return true;

        auto facts = AudioFileFacts::read (file);
        if (! facts.decodable)
            juce::Logger::writeToLog ("Scan: " + facts.refusal + "; skipped");

        batch.push_back ({ std::move (facts), scanNumber });

        if (batch.size() >= batchSize)
        {
            deliver (std::move (batch));
            // The receiver may move the entries out and leave the vector at its old size, so it is
            // replaced: otherwise hollow entries would go out again.
            batch = {};
            batch.reserve (batchSize);
        }

        return true;
    });
}

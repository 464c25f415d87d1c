#include "AudioScanner.h"

#include "framework/AudioFileOpener.h"
#include "framework/MySharedData.h"

#include <filesystem>
#include <system_error>

namespace
{
    /** The path with every link resolved, or an empty file when it cannot be resolved (a
        dangling link). */
    juce::File resolved (const juce::File& f)
    {
        std::error_code error;
        const auto real = std::filesystem::canonical (f.getFullPathName().toStdString(), error);
        return error ? juce::File() : juce::File (juce::String (real.string()));
    }
}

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

    for (const auto& path : job.first)
    {
        if (isJobCancelled())
            break;

        if (juce::File::isAbsolutePath (path))
            walk (juce::File (path), job.second, batch);
    }

    if (! batch.empty())
        deliver (std::move (batch));
}

void AudioScanner::walk (const juce::File& folder, int scanNumber, std::vector<Found>& batch)
{
    const auto realFolder = resolved (folder);
    if (realFolder == juce::File() || ! realFolder.isDirectory())
        return;

    const auto productFolderName = MySharedData::getCurrentProductName();

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, formats.getWildcardForAllFormats(),
                                                            juce::File::findFiles, juce::File::FollowSymlinks::no))
    {
        if (isJobCancelled())
            return;

        const auto file = entry.getFile();

        if (file.getParentDirectory().getFileName() == productFolderName || AudioFileFacts::isPreviewName (file))
            continue;

        if (file.isSymbolicLink() && ! resolved (file).isAChildOf (realFolder))
            continue;

        auto facts = AudioFileFacts::read (file);
        if (! facts.decodable)
            continue;

        batch.push_back ({ std::move (facts), scanNumber });

        if (batch.size() >= batchSize)
        {
            deliver (std::move (batch));
            batch = {};
            batch.reserve (batchSize);
        }
    }
}

// File downloads: each address lands in one local file (DownloadLocation), fetched once, on
// download threads of their own, at most ten per client; further ones wait for a free place.

#include "API_Adaptor.h"

#include "DownloadLocation.h"
#include "ServiceDownload.h"
#include "ServiceEndpoint.h"

void API_Adaptor::download (const juce::URL& url)
{
    if (url.isEmpty())
        return;

    addDownload (url, DownloadLocation::forAddress (url));
}

void API_Adaptor::addDownload (const juce::URL& url, const juce::File& target)
{
    const auto what = "download: " + url.toString (false);

    if (refuseWithoutService (what))
        return;

    if (! ServiceEndpoint::isAllowedAddress (url))
    {
        recordFailure (what, "links are fetched only over https (or http on this machine)");
        return;
    }

    if (target == juce::File())
    {
        recordFailure (what, "the address names no safe local file");
        return;
    }

    {
        const juce::ScopedLock sl (downloadLock);

        if (downloadsClosed || downloadTargets.contains (target) || target.exists())
            return;

        downloadTargets.add (target);
    }

    // The same address queued for another file: that one is fetched, this one is not.
    if (! addRequest (url, fileDownload, target, what))
    {
        const juce::ScopedLock sl (downloadLock);
        downloadTargets.removeFirstMatchingValue (target);
    }
}

void API_Adaptor::startDownload (const juce::URL& url, const juce::File& target)
{
    const juce::ScopedLock sl (downloadLock);

    if (downloadsClosed)
        return;

    if (numRunningDownloads (nullptr) >= maxConcurrentDownloads)
        waitingDownloads.add ({ url, fileDownload, target, {} });
    else
        launchDownload (url, target, nullptr);
}

void API_Adaptor::launchDownload (const juce::URL& url, const juce::File& target, const ServiceDownload* finishing)
{
    auto task = std::make_unique<ServiceDownload> (url, target, *this);
    auto* started = task.get();

    // A slot whose download is done (its thread past its last callback) is reused; the one
    // whose callback is running now is not, it would wait for itself.
    for (auto& slot : downloadTasks)
    {
        if (slot == nullptr || (slot.get() != finishing && slot->isDone()))
        {
            slot = std::move (task);
            break;
        }
    }

    if (task != nullptr)
        downloadTasks.push_back (std::move (task));

    started->start();
}

int API_Adaptor::numRunningDownloads (const ServiceDownload* except) const
{
    int n = 0;
    for (const auto& slot : downloadTasks)
        if (slot != nullptr && slot.get() != except && ! slot->isDone())
            ++n;
    return n;
}

void API_Adaptor::progress (juce::URL::DownloadTask*, juce::int64 done, juce::int64 total)
{
    if (total == 0)
        downloadProgress = 100;
    else if (total > 0)
        downloadProgress = (int) ((double) done * 100.0 / (double) total);
}

void API_Adaptor::finished (juce::URL::DownloadTask* task, bool success)
{
    auto* download = static_cast<ServiceDownload*> (task);
    const auto target = download->getTarget();

    // Only a whole file is announced; a failed one leaves no file and no reply, so nobody
    // takes a partial or missing file for the content.
    if (success)
    {
        Response reply;
        reply.url = juce::URL (target);
        reply.text = target.getFullPathName();
        reply.code = download->statusCode();
        store (std::move (reply));
    }
    else
    {
        recordFailure ("download: " + download->getAddress().toString (false), download->getError());
    }

    {
        const juce::ScopedLock sl (downloadLock);
        downloadTargets.removeFirstMatchingValue (target);
        downloadProgress = 0;

        while (! downloadsClosed && ! waitingDownloads.isEmpty() && numRunningDownloads (download) < maxConcurrentDownloads)
        {
            const auto next = waitingDownloads.removeAndReturn (0);
            launchDownload (next.url, next.file, download);
        }
    }

    sendChangeMessage();
}

bool API_Adaptor::isDownloading (const juce::File& file) const
{
    const juce::ScopedLock sl (downloadLock);
    return file == juce::File() ? ! downloadTargets.isEmpty() : downloadTargets.contains (file);
}

void API_Adaptor::cancelDownload (const juce::File& file)
{
    const auto matches = [&file] (const juce::File& target) { return file == juce::File() || target == file; };

    std::vector<std::unique_ptr<ServiceDownload>> cancelled;
    {
        const juce::ScopedLock sl (downloadLock);

        for (auto& slot : downloadTasks)
            if (slot != nullptr && ! slot->isDone() && matches (slot->getTarget()))
                cancelled.push_back (std::move (slot));

        waitingDownloads.removeIf ([&] (const API_Request& r) { return matches (r.file); });
        downloadTargets.removeIf (matches);

        const juce::ScopedLock queueLock (requests.getLock());
        requests.removeIf ([&] (const API_Request& r) { return r.type == fileDownload && matches (r.file); });
    }

    cancelled.clear();   // each waits for its thread, outside the lock its callback may want
}

//==============================================================================
void API_Adaptor::getImageAtUrl (const juce::String& address)
{
    abandonCurrentCall();
    download (juce::URL (address));
}

bool API_Adaptor::check_image_downloaded (const juce::URL& url)
{
    if (! juce::URL::isProbablyAWebsiteURL (url.toString (true)))
        return false;

    const auto file = DownloadLocation::asAddressed (url);
    return file != juce::File() && file.existsAsFile();
}

void API_Adaptor::getImage (const juce::URL& url)
{
    if (! check_image_downloaded (url))
        download (url);
}

/*
 * Downloads the presets of one pack in order on a worker thread, asking the service about each
 * name before fetching it. perform walks the copied pack through fetchPreset, pauses in
 * waitForDownloads, and runs packComplete only if no cancel was seen. Finished transfers come back
 * separately through changeListenerCallback, which requests the description belonging to a sample
 * bank.
 */
#include "PackDownloader.h"

#include "framework/VarInt.h"

PackDownloader::PackDownloader (std::function<void()> onPackComplete)
    : LatestJobThread ("Pack Downloader"),
      packComplete (std::move (onPackComplete))
{
    client.addChangeListener (this);
}

PackDownloader::~PackDownloader()
{
    client.removeChangeListener (this);
    // The worker uses client and the overridden perform, so it has to end here, while both still
    // exist.
    stopForDestruction();
}

void PackDownloader::start (const juce::ValueTree& packCopy)
{
    currentPackId = VarInt::property (packCopy, "id", -1);
    progress = 0.0f;
    submit (packCopy);
}

void PackDownloader::cancel()
{
    LatestJobThread::cancel();
}

bool PackDownloader::isDownloading (int packId) const
{
    return isWorking() && currentPackId.load() == packId;
}

void PackDownloader::perform (juce::ValueTree& pack)
{
    const auto product = pack["plugin"].toString();
    const auto packId = VarInt::property (pack, "id", -1);
    const auto presets = pack.getChildWithName ("presets");
    const auto count = presets.getNumChildren();

    currentPackId = packId;
    progress = 0.0f;

    const auto stopQuietly = [this]
    {
        // Transfers already under way finish; nothing else of this pack is fetched.
        client.reset();
    };

    for (int i = 0; i < count; ++i)
    {
        progress = (float) i / (float) count;

        if (isJobCancelled())
            return stopQuietly();

        fetchPreset (product, presets.getChild (i)["name"].toString(), packId);

        if ((i + 1) % presetsPerRound == 0 && ! waitForDownloads())
            return stopQuietly();
    }

    // Covers the remainder of the last round: of 12 presets, the 11th and 12th. An empty pack
    // skips the loop and completes here too.
    if (! waitForDownloads())
        return stopQuietly();

    progress = 1.0f;
    // Runs on the downloader thread, so the function must be fit to be called there.
    packComplete();
}

void PackDownloader::fetchPreset (const juce::String& product, const juce::String& name, int packId)
{
    if (name.isEmpty())
        return;

    // Where the service puts the preset now: the pack's list may be older than the store.
    const auto placed = client.getPreset (product, name, true).tree.getChild (0);

    // A missing pack_id reads as 0 and a missing pack id as -1, so two absent ids do not match.
    if (VarInt::property (placed, "pack_id", 0) != packId)
        return;

    client.downloadPreset (name, product, placed["pack"].toString());
    client.downloadAudio (VarInt::property (placed, "asset_id", -1), {}, false);
}

bool PackDownloader::waitForDownloads()
{
    while (client.isDownloading())
    {
        if (isJobCancelled())
            return false;

        juce::Thread::sleep (100);
    }

    return ! isJobCancelled();
}

void PackDownloader::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto replies = client.getResponsesToConsume();
    // The loop compares with the old mark and only collects the new one, so a batch is handled
    // whole whatever its order.
    auto newest = lastHandledReply;

    for (int i = replies.size(); --i >= 0;)
    {
        const auto& reply = replies.getReference (i);
        if (reply.serial <= lastHandledReply || ! reply.isFileDownload())
            continue;

        newest = juce::jmax (newest, reply.serial);

        // The suffix has 12 characters: "Kit_sample.flac" asks for "Kit".
        const auto fileName = juce::File (reply.text).getFileName();
        if (fileName.endsWith ("_sample.flac"))
            client.downloadPreset (fileName.dropLastCharacters (12), "SFZ", "User");
    }

    // Each finished download is followed up once: a description that cannot be fetched must
    // not be asked for again at every message the failure itself brings.
    lastHandledReply = newest;
}

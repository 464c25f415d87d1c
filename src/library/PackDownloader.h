#pragma once

#include "LatestJobThread.h"

#include "online/API_Adaptor.h"

#include <atomic>

/** The "Pack Downloader": fetches a whole preset pack, preset by preset, on a thread of its
    own and with a service client of its own. For each name of the pack it asks the service
    where that preset belongs; a preset the service places in this pack is downloaded into the
    user's Presets folder (under the product and the pack), then its audio asset. Presets the
    service puts in another pack are skipped.

    Transfers are throttled: after every few presets the thread waits until the client's
    downloads are done, so a pack of any size keeps only a handful of transfers under way.
    When every download has ended, the progress is 1 and the completion function runs (the
    library broadcasts its change); a cancelled download ends quietly, with the client's queue
    and replies dropped.

    A sample bank that arrives (a file named "<bank>_sample.flac") brings its description:
    the preset of the bank's name of the product "SFZ" in the pack "User".

    Threads: start, cancel and the queries on the message thread; the download on the
    "Pack Downloader" thread, which blocks there (never on the message thread) in the
    synchronous look-ups. The pack is handed over as values: the thread never reads the
    library's trees. */
class PackDownloader : private LatestJobThread<juce::ValueTree>,
                       private juce::ChangeListener
{
public:
    explicit PackDownloader (std::function<void()> onPackComplete);
    ~PackDownloader() override;

    /** Cancels a download under way and fetches this pack: a copy of its entry, with "plugin"
        (the product), "id" and the child "presets" of "preset" names. */
    void start (const juce::ValueTree& packCopy);

    /** Ends the download under way after its current step. */
    void cancel();

    /** Waits up to timeoutMs for the thread to finish what it does. */
    bool waitUntilDone (int timeoutMs) const    { return waitUntilIdle (timeoutMs); }

    /** Whether the pack of that id is being downloaded (from start on). */
    bool isDownloading (int packId) const;

    /** The share of the pack's presets started, 0 to 1; 1 once the pack is complete. */
    float getProgress() const noexcept          { return progress.load(); }

    /** After each preset the thread lets the transfers finish once this many presets have
        been started since it last did. */
    static constexpr int presetsPerRound = 5;

private:
    void perform (juce::ValueTree& pack) override;
    void fetchPreset (const juce::String& product, const juce::String& name, int packId);

    /** Waits until the client has no download under way; false when cancelled meanwhile. */
    bool waitForDownloads();

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    std::function<void()> packComplete;
    API_Adaptor client;
    std::atomic<int> currentPackId { -1 };
    std::atomic<float> progress { 0.0f };
    int lastHandledReply = 0;   // message thread

    JUCE_DECLARE_NON_COPYABLE (PackDownloader)
};

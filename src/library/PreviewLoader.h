#pragma once

#include "LatestJobThread.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>

class ServiceStream;

/** What the preview player asks its loader for: a web item (url) or a local file, decoded at
    a working rate to at most limit source samples, and to no more than limit samples at that
    rate. The generation tells a request from the ones before it. */
struct PreviewRequest
{
    juce::URL url;
    juce::File file;
    int rate = 0;
    int limit = 0;
    juce::uint32 generation = 0;
};

/** The preview player's "Preview Loader" thread: fetches a web preview (its first bytes only,
    with a time-out, redirects followed by ServiceStream's rule) or opens a local file, and
    decodes the beginning into a buffer at the working rate, so that neither the network nor
    a slow disk ever holds the thread that asked.

    Only the latest request counts: a new one cancels the one under way, whose fetch is broken
    off at once (not left to its time-out), and each request is fetched once. Every request
    that ends hands its outcome to the delivery function, on the loader's thread: the decoded
    preview, or none when the item could not be had or was refused (the reason is in the log)
    or the request was cancelled. A preview is the beginning of the item, resampled (Lagrange),
    a mono source on both channels, what is not audio silenced and the last milliseconds faded.

    Threads: load and cancel on the owner's thread (the message thread); fetching, decoding
    and the delivery on the loader's thread. The owner gives the
    delivery function and outlives the loader; destroying the loader cancels its work and
    waits for its thread, which a cancelled fetch leaves promptly. */
class PreviewLoader : private LatestJobThread<PreviewRequest>
{
public:
    using Delivery = std::function<void (const PreviewRequest&, std::unique_ptr<juce::AudioBuffer<float>>)>;

    explicit PreviewLoader (Delivery delivery);
    ~PreviewLoader() override;

    /** Cancels what is under way and loads this instead. */
    void load (PreviewRequest request);

    /** Cancels what is under way and what waits. */
    void cancel();

    /** The longest fade at the end of a preview, in milliseconds. */
    static constexpr double endFadeMs = 5.0;
    static constexpr int webTimeoutMs = 5000;

    /** Opens the file through AudioFileOpener and decodes its beginning as a preview; null,
        with the reason logged under the item's name, when the opener refuses it. */
    static std::unique_ptr<juce::AudioBuffer<float>> decode (const juce::File&, const juce::String& item, int rate, int limit);

private:
    void perform (PreviewRequest&) override;

    /** Fetches the item's first bytes into the temporary file; false when that failed or the
        request was superseded meanwhile. */
    bool fetch (const PreviewRequest&, const juce::File& into);

    /** Breaks off a fetch that belongs to an older request than the latest. */
    void abortStaleFetch();

    Delivery deliver;
    std::atomic<juce::uint32> latest { 0 };

    juce::CriticalSection fetchLock;
    ServiceStream* fetching = nullptr;          // guarded by fetchLock
    juce::uint32 fetchingGeneration = 0;        // guarded by fetchLock

    JUCE_DECLARE_NON_COPYABLE (PreviewLoader)
};

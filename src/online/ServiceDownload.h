#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

class ServiceStream;

/** One file download on a thread of its own: a GET of the address (its fields in the
    address) into a temporary file beside the target, which replaces the target only when the
    whole file has arrived with a success status. Redirects are followed as ServiceStream
    follows them, each new address checked before it is fetched. A failed, refused, cut-short
    or cancelled download leaves no file behind and never touches an existing one.

    The listener hears progress() and, unless the download was cancelled, finished() on the
    download's thread. isDone() turns true only after finished() has returned, so an owner may
    delete a done download from any thread but its own. Deleting a running one cancels it and
    waits for its thread. */
class ServiceDownload : public juce::URL::DownloadTask,
                        private juce::Thread
{
public:
    ServiceDownload (juce::URL address, juce::File target, juce::URL::DownloadTaskListener& listener,
                     int connectionTimeoutMs = 20000);
    ~ServiceDownload() override;

    /** Starts the transfer; returns at once. */
    void start();

    bool isDone() const noexcept                   { return done; }
    bool succeeded() const noexcept                { return success; }
    const juce::URL& getAddress() const noexcept   { return address; }
    const juce::File& getTarget() const noexcept   { return target; }

    /** Why the download failed; read after finished() (empty on success). */
    juce::String getError() const;

    /** Larger files are refused before and while they arrive. */
    static constexpr juce::int64 maxFileBytes = (juce::int64) 4 * 1024 * 1024 * 1024;

private:
    void run() override;
    bool transfer();
    void fail (const juce::String& why);

    const juce::URL address;
    const juce::File target;
    juce::URL::DownloadTaskListener& listener;
    const int timeoutMs;

    juce::CriticalSection streamLock;
    ServiceStream* stream = nullptr;
    juce::String failure;
    std::atomic<bool> done { false }, success { false };

    JUCE_DECLARE_NON_COPYABLE (ServiceDownload)
};

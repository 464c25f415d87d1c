#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

/** Runs a callback on the message thread after trigger() was called from any thread.
    Several triggers before it runs lead to one call. The message is allocated once, so
    triggering from the audio thread does not allocate; destroying the owner cancels a
    pending call, which is what makes it safe to capture `this` in the callback.

    An owner that may be destroyed on another thread than the message thread (a plug-in in a
    host, which ends an instance on a thread of its own while the plug-in's message thread
    runs on) calls close() first in its destructor: a callback already running is then
    finished before anything it uses goes away, and none runs after. */
class AsyncTrigger final : private juce::AsyncUpdater
{
public:
    explicit AsyncTrigger (std::function<void()> callbackToUse) : callback (std::move (callbackToUse)) {}
    ~AsyncTrigger() override { cancelPendingUpdate(); }

    void trigger() noexcept { triggerAsyncUpdate(); }
    void cancel() noexcept  { cancelPendingUpdate(); }
    void flush()            { handleUpdateNowIfNeeded(); }

    /** From now on no callback runs, whatever triggers it: a pending one is dropped, and one
        running on the message thread is waited for (from any other thread). */
    void close() noexcept
    {
        closed = true;
        cancelPendingUpdate();
        const juce::ScopedLock sl (running);
    }

private:
    void handleAsyncUpdate() override
    {
        const juce::ScopedLock sl (running);
        if (! closed)
            callback();
    }

    std::function<void()> callback;
    juce::CriticalSection running;
    std::atomic<bool> closed { false };
};

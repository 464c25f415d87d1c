#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** Runs a callback on the message thread after trigger() was called from any thread.
    Several triggers before it runs lead to one call. The message is allocated once, so
    triggering from the audio thread does not allocate; destroying the owner cancels a
    pending call, which is what makes it safe to capture `this` in the callback. */
class AsyncTrigger final : private juce::AsyncUpdater
{
public:
    explicit AsyncTrigger (std::function<void()> callbackToUse) : callback (std::move (callbackToUse)) {}
    ~AsyncTrigger() override { cancelPendingUpdate(); }

    void trigger() noexcept { triggerAsyncUpdate(); }
    void cancel() noexcept  { cancelPendingUpdate(); }
    void flush()            { handleUpdateNowIfNeeded(); }

private:
    void handleAsyncUpdate() override { callback(); }

    std::function<void()> callback;
};

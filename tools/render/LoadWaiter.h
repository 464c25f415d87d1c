#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace lumenara::render
{

/** Tells when a hosted processor has finished every load, so that a render starts from the
    same state every time. A load runs on a thread of its own (the processor's load/save
    thread, the instrument loader) and hands its last steps to the message thread: a restored
    chain's effects are built there and given their states, and the synthesizer's effect
    macros are relinked there. Waiting runs on the render thread while the message thread keeps
    dispatching; the waiter never waits on the message thread itself. */
class LoadWaiter
{
public:
    explicit LoadWaiter (juce::AudioProcessor& processorToWatch) noexcept : processor (processorToWatch) {}

    /** What is still loading, in a few words ("the instrument", "the effect in slot 2"); empty
        when nothing is. Any thread; never waits. */
    juce::String findPendingLoad() const;

    /** Returns once nothing has been loading across two passes through everything posted to
        the message thread, telling stderr every few seconds what it waits for. A load always
        ends (the loaders end on every failure), so this waits however long a big instrument
        takes on a busy machine. */
    void waitUntilLoaded() const;

    /** Waits while pending() names something, with the same reports. */
    void waitWhile (const std::function<juce::String()>& pending) const;

    /** Runs fn on the message thread (at once when that is this one) and returns after it. */
    static void runOnMessageThread (std::function<void()> fn);

    static constexpr juce::uint32 progressIntervalMs = 5000;

private:
    juce::AudioProcessor& processor;
};

} // namespace lumenara::render

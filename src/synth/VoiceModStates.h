#pragma once

#include "modulation/AutoMod.h"

#include <atomic>
#include <vector>

/** One voice's evaluation states for one list of modulators: a state per modulator, in the
    list's order, so that every note has its own envelope phase, LFO position or MIDI value
    while the modulators' settings stay shared.

    The states are made, registered with their modulators and dropped only off the audio
    thread (a new state allocates its value arrays, and registering takes the modulator's
    lock), in sync(). The audio thread evaluates them under getLock(), which a writer holds
    just long enough to swap in the new list, and never frees a state or a modulator: the
    replaced list is released by the writer. Several lists may share one lock (a voice's
    modulators and MIDI modulators do), so that their reader takes one lock for all. */
class VoiceModStates
{
public:
    struct Entry
    {
        AutoMod::Ptr mod;
        AutoMod::ModState::Ptr state;
    };

    /** The states' lock. The audio thread takes it for every control pass of every voice,
        and a writer almost never holds it: taking it is one atomic exchange and releasing it
        a plain release store, where juce::SpinLock's release is a full barrier as well. */
    class Lock
    {
    public:
        using ScopedLockType = juce::GenericScopedLock<Lock>;

        void enter() const noexcept
        {
            // A writer holds it only for a swap: spin a while, then let it run.
            for (int spins = 0; held.exchange (true, std::memory_order_acquire);)
                while (held.load (std::memory_order_relaxed))
                    if (++spins > 20)
                        juce::Thread::yield();
        }

        bool tryEnter() const noexcept  { return ! held.exchange (true, std::memory_order_acquire); }
        void exit() const noexcept      { held.store (false, std::memory_order_release); }

    private:
        mutable std::atomic<bool> held { false };
    };

    /** The lists guarded by sharedLock, which outlives them. */
    explicit VoiceModStates (Lock& sharedLock) noexcept : lock (sharedLock) {}
    ~VoiceModStates();

    /** One state per modulator of mods. A modulator still at its index keeps its state, so
        adding a modulator while notes sound does not restart the others; every other
        modulator gets a fresh state, registered with it. Not on the audio thread. */
    void sync (const std::vector<AutoMod::Ptr>& mods);

    /** The most frames the owner evaluates at once: states are made with room for that many
        outputs (a voice renders in pieces of the host's block size, so the modulators'
        default reserve would mostly lie unused), and the existing ones grow to it. Not on the
        audio thread, nor while it may evaluate the states (the voice pool is being built). */
    void setFramesPerBlock (int frames);

    /** Unregisters and drops every state. Not on the audio thread. */
    void clear();

    /** Held by the audio thread while it reads entries(); writers hold it only to swap. */
    Lock& getLock() const noexcept                      { return lock; }
    const std::vector<Entry>& entries() const noexcept  { return current; }

    /** The state at index, or null; call with the lock held. Inline: a voice asks for its
        gain envelope's and its velocity's every span. */
    AutoMod::ModState* stateAt (int index) const noexcept
    {
        return juce::isPositiveAndBelow (index, (int) current.size()) ? current[(size_t) index].state.get() : nullptr;
    }

private:
    void swapIn (std::vector<Entry>& next);

    Lock& lock;
    std::vector<Entry> current;
    int framesPerBlock = AutoMod::ModState::reservedSamples;

    JUCE_DECLARE_NON_COPYABLE (VoiceModStates)
};

#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

/** The level meter of an input or output stage: the audio thread only copies each block into
    a ring (a memcpy), and the RMS (of squares limited to 1) and the peak of the last window are
    worked out when a view asks, a few dozen times a second. Every processor has two stages and
    embedded processors have their own, so metering per sample on the audio thread would cost
    more than most effects' processing. A reading taken while a block is being written may mix
    the newest block in part; for a meter that is harmless. */
class LevelRing
{
public:
    explicit LevelRing (int window = 1024) { reserve (window); setWinSize (window); }

    /** Makes room for windows up to this length; the preparing thread calls it, never the
        audio thread. Readers are kept off the ring while it moves. */
    void reserve (int maxWindow);

    /** Sets the window, within the room reserved (a longer one is cut to it); clears the ring.
        Never allocates, so the audio thread may call it. */
    void setWinSize (int window) noexcept;
    int getWinSize() const noexcept { return winSize.load (std::memory_order_relaxed); }

    void push (const float* samples, int count) noexcept;

    /** Pushes count zeros, as push would, once only for as long as the ring holds anything
        else: a ring of zeros reads the same wherever its write position stands, so a meter
        left on a silent stage costs nothing after its first window. Audio thread, like push. */
    void pushSilence (int count) noexcept;

    float getRMS() const noexcept;
    float getPeak() const noexcept;

private:
    template <typename Fn>
    void forEachInWindow (Fn&&) const noexcept;

    std::vector<float> ring;
    std::atomic<int> winSize { 0 };
    std::atomic<int> writePos { 0 };
    int zerosPushed = 0;   // since the last push of audio (the writer's own count)
    mutable juce::SpinLock storageLock;   // held by readers and by reserve(), never by push()
};

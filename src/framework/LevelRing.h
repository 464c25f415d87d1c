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
    explicit LevelRing (int window = 1024) { setWinSize (window); }

    /** Grows the ring when needed (never shrinks it) and clears it; not for the audio thread
        unless the window is unchanged. */
    void setWinSize (int window);
    int getWinSize() const noexcept { return winSize; }

    void push (const float* samples, int count) noexcept;

    float getRMS() const noexcept;
    float getPeak() const noexcept;

private:
    template <typename Fn>
    void forEachInWindow (Fn&&) const noexcept;

    std::vector<float> ring;
    int winSize = 0;
    std::atomic<int> writePos { 0 };
};

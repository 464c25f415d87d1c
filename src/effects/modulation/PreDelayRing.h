#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The pre-delay of the space effects (the reverb and Wispcatch): a two-channel ring that
    each block is written into and then read back from a given number of samples behind, in
    place, with plain copies. A delay of 0 hands the block back unchanged.

    The delay is held below the ring's length less the block, so a read never reaches what
    the same block has just written; a block longer than that goes through in pieces.

    Threads: one audio thread; setLength() allocates and belongs to preparation. */
class PreDelayRing
{
public:
    /** Two channels of the length, cleared. The write position stays (the next block wraps it). */
    void setLength (int lengthInSamples);

    /** Writes the block's first channels (as many as both have) into the ring, then replaces
        them by what the ring holds delaySamples (truncated) behind each sample. */
    void process (juce::AudioBuffer<float>& block, int numSamples, float delaySamples) noexcept;

    /** Forgets what the ring holds. */
    void clear() noexcept                  { ring.clear(); }

    int getLength() const noexcept         { return ring.getNumSamples(); }
    int getWritePosition() const noexcept  { return writePosition; }

private:
    void processPiece (juce::AudioBuffer<float>& block, int offset, int n, float delaySamples) noexcept;

    juce::AudioBuffer<float> ring;
    int writePosition = 0;
};

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A two-channel delay of a whole number of samples, block by block: the compressor's lookahead
    and the multiband compressor's alignment of bands with different lookaheads.

    prepare() allocates; process() never does. Everything belongs to the audio thread (and to
    the preparation that never overlaps it). */
class StereoDelayLine
{
public:
    /** Room for the longest delay plus the longest block; the line starts silent (unless it
        already had these sizes, when it keeps what it holds). */
    void prepare (int longestDelay, int longestBlock);

    /** Writes channels 0 and 1 of input (channel 0 twice for a mono input) into the line, then
        fills channels 0 and 1 of output (as far as it has them) with what came in `delay`
        samples earlier, and moves on by the block. Input and output may be the same buffer;
        both must have the same length, at most the longest block. A delay beyond the longest
        one is cut to it. */
    void process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int delay) noexcept;

private:
    juce::AudioBuffer<float> ring { 2, 1 };
    int writePosition = 0;
    int maxDelay = 0;
};

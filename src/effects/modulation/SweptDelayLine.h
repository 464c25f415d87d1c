#pragma once

#include "dsp/LiveResampler.h"
#include "dsp/SkipFader.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** A two-channel circular delay line read back at a delay that an LFO sweeps: the common
    core of the chorus, the flanger and the vibrato.

    Each block the owner writes its input at the write position, then reads as many samples
    back: sample i comes from baseDelay + d(i) × (1 − L(i)) samples behind the write position
    of the sample before it, where L is the owner's LFO block and d moves linearly, a step per
    sample over 512 samples, to each new depth (the first read starts at its depth, where it
    reads). So with a depth of 0 and a base delay of 0 the read trails the input by exactly one
    sample, and with a base delay of -1 it reads every sample where it was written. Fractional
    positions are interpolated; a step of more than 64 samples within one sample is a jump,
    which the resampler mutes and brings back while a SkipFader plays the old material out
    over up to 2000 samples (as much of it as the line held when the jump came), so a square
    LFO does not click. The output does not depend on how the stream is cut into blocks.

    Threads: one audio thread uses it; setLength() allocates and belongs to preparation. */
class SweptDelayLine
{
public:
    SweptDelayLine (int initialLength, int initialBlockSize);

    /** Two channels of the length; reallocated and cleared only when the length changes. The
        positions stay (the next block wraps them). Also makes room for blocks of blockSize. */
    void setLength (int lengthInSamples, int blockSize);

    /** Plain copy of up to two channels of the block at the write position, wrapping. */
    void write (const juce::AudioBuffer<float>& block) noexcept;

    /** Fills n samples of both channels of wet (which must hold n) with the swept read, fades
        of earlier jumps mixed in. lfo holds n values of L. Allocates only for a block longer
        than any prepared for. */
    void read (juce::AudioBuffer<float>& wet, const float* lfo, int n, float depth, float baseDelay);

    const juce::AudioBuffer<float>& getLine() const noexcept  { return line; }
    int getLength() const noexcept                             { return line.getNumSamples(); }
    float getWritePosition() const noexcept                    { return (float) writePosition; }
    float getReadPosition() const noexcept                     { return (float) readPosition; }
    /** The depth the read has come to. */
    float getPreviousDepth() const noexcept                    { return depthRamp.getCurrentValue(); }

    /** The indices of the last block's jumps. */
    const juce::Array<float>& getJumps() const noexcept        { return resampler.jumpPositions; }

private:
    juce::AudioBuffer<float> line;
    LiveResampler resampler;
    SkipFader jumpFader;
    juce::HeapBlock<double> increments;
    int incrementCapacity = 0;

    static constexpr int depthRampFrames = 512;

    double writePosition = 0.0;
    double readPosition = 0.0;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> depthRamp { 0.0f };
    bool started = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SweptDelayLine)
};

#pragma once

#include "DelayProcessor.h"

#include "dsp/AutoFilterProcessor.h"

/** One line of the dual delay: ten seconds of two-channel memory, a read of the block's echo
    "Time" (plus "Offset") behind the input, feedback of that echo, and a band-pass auto filter
    that shapes only what reaches the output.

    Threads: the delay's audio thread; prepare() allocates and belongs to preparation. */
class DelayProcessor::DelayLine
{
public:
    DelayLine();

    void prepare (double sampleRate, int blockSize);

    /** Empties the memory (a pause between blocks). */
    void clearMemory() noexcept;

    /** Copies the block into the memory at the write position, wrapping. */
    void writeInput (const juce::AudioBuffer<float>& block) noexcept;

    /** Reads the echo of a block of n samples, feeds it back and filters it, then adds it to
        the output panned: both channels of the echo summed into each output channel, with a
        ramp from the previous block's gain. The level already holds "Wet" × "Mix". */
    void renderEcho (juce::AudioBuffer<float>& output, int n, float level, float wet, float pan,
                     float feedback, const juce::MidiBuffer& midi) noexcept;

    /** Adds the block's unfiltered echo back into the memory where its input went, less the
        offset. */
    void addFeedback (const juce::AudioBuffer<float>& echo, float feedbackGain) noexcept;

    /** Runs the filter over the block's echo. */
    void processFilter (juce::AudioBuffer<float>& echo, const juce::MidiBuffer& midi) noexcept;

    /** Forgets the output gains, so the next audible block ramps up from silence. */
    void resetOutputGains() noexcept   { lastGainLeft = lastGainRight = 0.0; }

    AutoFilterProcessor filter;

    float lastFeedbackGain = 0.0f;
    double delaySamples = 1000.0;
    double offsetSamples = 0.0;
    double lastDelaySamples = 1000.0;
    juce::AudioBuffer<float> delayBuffer { 2, 10240 };
    juce::AudioBuffer<float> readBuffer { 2, 512 };   // the block's echo: its first samples
    double writePosition = 0.0;
    double lastGainLeft = 0.0, lastGainRight = 0.0;

private:
    juce::MidiBuffer filterMidi;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayLine)
};

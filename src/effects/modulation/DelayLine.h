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

    /** Reads the echo of a segment of n samples that starts controlOffset samples into its
        control block (see ControlGrid), feeds it back and filters it, then adds it to the
        output panned: both channels of the echo summed into each output channel. The start of
        a control block takes the delay time, the level, the pan and the feedback, and each
        moves to its new value across the control block (a new time as a crossfade from the
        old read point to the new one), so the echo does not depend on how the blocks are cut.
        The level already holds "Wet" × "Mix". */
    void renderEcho (juce::AudioBuffer<float>& output, int n, int controlOffset, float level, float wet, float pan,
                     float feedback, const juce::MidiBuffer& midi) noexcept;

    /** Adds the segment's unfiltered echo back into the memory where its input went, less the
        offset, with a gain from g0 to g1 across it. */
    void addFeedback (const juce::AudioBuffer<float>& echo, float g0, float g1) noexcept;

    /** Runs the filter over the block's echo. */
    void processFilter (juce::AudioBuffer<float>& echo, const juce::MidiBuffer& midi) noexcept;

    /** Forgets the output gains, so the next audible control block ramps up from silence. */
    void resetOutputGains() noexcept   { gainLeft = gainRight = {}; }

    AutoFilterProcessor filter;

    double delaySamples = 1000.0;
    double offsetSamples = 0.0;
    juce::AudioBuffer<float> delayBuffer { 2, 10240 };
    juce::AudioBuffer<float> readBuffer { 2, 512 };   // the block's echo: its first samples
    double writePosition = 0.0;

private:
    /** A value taken at a control block's start and moved to across it. */
    struct Ramp
    {
        float from = 0.0f, to = 0.0f;
        void take (float target) noexcept                 { from = to; to = target; }
        float at (float place) const noexcept             { return from + (to - from) * place; }
    };

    juce::MidiBuffer filterMidi;

    // The running control block's delay, the one it crossfades from, and its ramps.
    double blockDelay = 1000.0, fadingDelay = 1000.0;
    bool crossfading = false;
    Ramp feedbackGain, gainLeft, gainRight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayLine)
};

#pragma once

#include "effects/EmbeddingEffect.h"
#include "framework/ControlBlockRamp.h"

/** The dual delay (internal effect type 4, "Delay"). Two lines run side by side on the same
    stereo input; each holds ten seconds, delays by "Time" (plus "Offset" before the first echo)
    in measures of the shared transport, feeds "Feedback" of its unfiltered echo back, and sends
    its echo, the sum of both channels, through a band-pass auto filter whose frequency an LFO
    of this processor sweeps, panned, to the output. The input passes at "Dry"; each echo comes
    at "Wet" × "Wet" × "Mix n" (the wet level enters twice, as it always has). Gains move in
    linear ramps across each block, and a change of "Time" crossfades over one block from the
    old read point to the new one. A pause of more than half a second between blocks empties
    both lines.

    Parameter order (editors and MIDI maps address them by index): 0 "Enabled", 1 "Wet",
    2 "Dry", then for line 1 at 3 and line 2 at 15: "Mix n" (identifier "Gain<n>"),
    "Feedback n", "Time n", "Offset n", "Pan n", "Freq n" ("Sweep<n>", the filter's frequency),
    "Res n", "Gain n" ("FilterGain<n>"), "LFO F n", "LFO Amt n", "LFO Skew n", "LFO Offset n"
    (the last four share the line's LFO's "Freq", "Amp", "Skew" and "Phase"). Modulator slot 0
    holds line 1's LFO and slot 1 line 2's, both locked, each driving only its line's "Freq" at
    0.5. Scenes keep each line's filter whole in the children "filter0" and "filter1".

    Threads: the audio thread runs the block and the lines; parameters, the transport and the
    device setup are read there without locks. Scenes load on the load/save thread while the
    block is skipped. The processor listens to its line filters, so their change messages
    reach its own listeners (the editor) on the message thread. All delay memory is allocated
    in preparation. */
class DelayProcessor : public EmbeddingEffect
{
public:
    class DelayLine;

    enum ParameterIndex
    {
        enabledIndex = 0,
        wetIndex,
        dryIndex,
        firstLineIndex = 3,
        parametersPerLine = 12
    };

    /** Offsets of a line's parameters from its first one. */
    enum LineParameter
    {
        mixOffset = 0,
        feedbackOffset,
        timeOffset,
        offsetOffset,
        panOffset,
        freqOffset,
        resOffset,
        filterGainOffset,
        lfoFreqOffset,
        lfoAmountOffset,
        lfoSkewOffset,
        lfoPhaseOffset
    };

    static constexpr int numLines = 2;
    static constexpr double memorySeconds = 10.0;
    static constexpr juce::uint32 pauseThatClearsMs = 500;
    static constexpr float lfoDepth = 0.5f;

    DelayProcessor();
    ~DelayProcessor() override;

    const juce::String getName() const override { return "Delay"; }
    void releaseResources() override {}

    /** How long the echoes of the present settings ring on: the longest line's first echo and
        its repeats down to -60 dB, and never less than its memory of ten seconds. */
    double getTailLengthSeconds() const override;

    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    juce::Component* createNativeUI() override;
    void loadScene (juce::ValueTree) override;
    void saveScene (juce::ValueTree) override;

    /** Sets each line's delay and offset in samples from its "Time" and "Offset", held inside
        the memory behind the present block. */
    void recalculateDelayTimes();

    DelayLine& getLine (int index) const noexcept       { return *delayLines[index]; }
    MidiParam& lineParam (int line, LineParameter p) const noexcept
    {
        return *getControlParameter (firstLineIndex + line * parametersPerLine + p);
    }

    /** Milliseconds of a time parameter by its units: measures at the transport's tempo and
        metre, "Hz" as a period, "sec", anything else already milliseconds. */
    float toMilliseconds (const MidiParam&) const noexcept;

private:
    void addLine (int index);
    void attachLineLFOs();
    void setLfoAmounts();

    juce::uint32 lastBlockMs = 0;
    ControlBlockRamp dryRamp;
    juce::OwnedArray<DelayLine> delayLines;
    AutoMod::Ptr lineLFOs[numLines];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayProcessor)
};

#pragma once

#include "GrainSliceProcessor.h"

/** The stutter (internal effect type 52, "Stutter"). It records its input without pause into
    a capture one measure long, each block at the transport's place in the measure. While
    "Enabled" is on it plays a grain: a slice of that measure "Grain Length" long (a
    beat-quantised fraction of a measure by default), cut at the grain start, windowed at its
    ends and looped seamlessly. "Grain Freq" pitches the grain without changing its rhythm (a
    grain played at twice the speed holds twice the material) and "Grain Move" shifts it along
    the measure after each pass. The stutter signal goes through its own stage ("Stutters")
    and is added to the input, which passes a "Thru" stage; the effect slot's enable crossfade
    takes the whole effect in and out, so switching "Enabled" on is the trigger. With "Live" on,
    switching it on starts a grain where the music is now.

    Parameters (by index): 0 "Enabled" (a toggle), 1 "Mix", 2 "Grain Length" (shown "Size"),
    3 "Grain Window" ("Window": the grid grain starts snap to), 4 "Grain Freq" ("Freq"),
    5 "Grain Move" ("Move"), 6 "Grain Position" ("Position"), 7 "Fade Length" ("Fade"),
    8 "Thru", 9 "Stutters". No scene keys of its own; the Gate and Dynamics options are not
    saved.

    Options set by the editor: Gate (a grain start ducks the input to silence over 10 ms until
    the stutter is switched off in "Live" mode or Gate is switched on again) and Dynamics (the
    stutter signal follows the input's level, by a factor 1/8 to 8).

    Threads: the audio thread runs the block, the grain cuts and the moves.
    parameterValueChanged runs on whichever thread changed a parameter and only stores
    positions, targets and flags that the next block acts on. Views read the capture through
    getCapture().withCapture() and the positions as plain values. */
class StutterProcessor : public GrainSliceProcessor
{
public:
    enum ParameterIndex
    {
        grainFreqIndex = grainRatioIndex, grainMoveIndex, thruIndex = fadeLengthIndex + 1, stuttersIndex
    };

    StutterProcessor();

    const juce::String getName() const override { return "Stutter"; }

    void setPlayHead (juce::AudioPlayHead*) override;
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    juce::Component* createNativeUI() override;

    void loadScene (juce::ValueTree) override;
    void saveScene (juce::ValueTree) override {}

    bool showsGrid() const noexcept override  { return gridDisplay; }
    const bool gridDisplay = true;

    float getDynamicsGain() const noexcept    { return dynamicsGain.getCurrentValue(); }

    /** The stages of the input ("Thru") and of the stutter signal ("Stutters"), for meters. */
    AudioNode& getThruNode() noexcept         { return thruNode; }
    AudioNode& getStutterNode() noexcept      { return stutterNode; }

private:
    double lengthRate() const noexcept override { return sharedData->getSampleRate(); }
    void cutGrain (int length) override;
    void triggerGrainMove();
    void fillLoop (int loopLength);
    void applyDynamics (int n) noexcept;
    static void addSquares (const juce::AudioBuffer<float>&, int n, double (&squares)[2]) noexcept;
    static float levelOf (const double (&squares)[2]) noexcept;

    // Each channel's sum of squares over the running control block, in and out.
    double inputSquares[2] {}, outputSquares[2] {};

    AudioNode thruNode { "thru" }, stutterNode { "stutter" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StutterProcessor)
};

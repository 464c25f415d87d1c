#pragma once

#include "LfoEffectProcessor.h"

/** The tremolo (internal effect type 37, "Tremolo"): the input times a gain that the embedded
    audio-rate LFO moves, g = (w·a + 1 − d) / 2, w the wave, a the LFO's ramped amplitude and
    d "Depth". Once settled the gain swings between (1 − 2d) / 2 and 1/2: "Depth" 0 halves the
    input, and above 50 % the gain turns negative over part of the cycle.

    Parameter order (MIDI maps address them by index): 0 "Mix" (the framework's), 1 "Depth"
    (identifier "Amp": the LFO's amplitude, %), 2 "Freq" (the LFO's rate, measure-locked on the
    "common" grid), 3 "Skew" (identifier "Warp"). Scenes keep the LFO's wave settings in a
    child "WaveGenProcessor"; with the generator's stereo flag on, the right channel's gain
    runs a quarter cycle ahead.

    Threads: the audio thread runs the block with the LFO; no lock of its own. */
class TremoloProcessor : public LfoEffectProcessor
{
public:
    enum ParameterIndex
    {
        mixIndex = 0,
        depthIndex,
        freqIndex,
        skewIndex
    };

    TremoloProcessor();

    const juce::String getName() const override { return "Tremolo"; }

    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    juce::Component* createNativeUI() override;

private:

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TremoloProcessor)
};

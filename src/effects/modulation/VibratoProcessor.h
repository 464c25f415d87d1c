#pragma once

#include "LfoEffectProcessor.h"
#include "SweptDelayLine.h"

/** The vibrato (internal effect type 38, "Vibrato"): the input read back from a two-second
    delay line at a delay that the embedded audio-rate LFO sweeps between 0 and 2·M samples,
    M = "Depth" × "Delay"; the output is the delayed signal alone, which the effect slot's
    "Mix" blends with the input. At "Depth" 0 every sample is read where it was written, so the
    input passes unchanged.

    Parameter order (MIDI maps address them by index): 0 "Mix" (the framework's), 1 "Delay"
    (10 to 40 ms), 2 "Depth" (%), 3 "Freq" (the LFO's rate, measure-locked on the "common"
    grid), 4 "Skew" (identifier "Warp"). The LFO's amplitude is held at full scale and not
    exposed. Scenes keep the LFO's wave settings in a child "WaveGenProcessor".

    Threads: the audio thread runs the block with the LFO and the delay line; no lock. */
class VibratoProcessor : public LfoEffectProcessor
{
public:
    enum ParameterIndex
    {
        mixIndex = 0,
        delayIndex,
        depthIndex,
        freqIndex,
        skewIndex
    };

    VibratoProcessor();

    const juce::String getName() const override { return "Vibrato"; }

    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    juce::Component* createNativeUI() override;
    void loadScene (juce::ValueTree) override;

    const SweptDelayLine& getDelayLine() const noexcept { return delayLine; }

private:
    SweptDelayLine delayLine { 2048, 512 };
    juce::AudioBuffer<float> outputBuffer { 2, 512 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VibratoProcessor)
};

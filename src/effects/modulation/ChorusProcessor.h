#pragma once

#include "LfoEffectProcessor.h"
#include "SweptDelayLine.h"

/** The chorus (internal effect type 15, "Chorus"): the input goes into a one-second delay
    line, a copy is read back at a delay that the embedded audio-rate LFO sweeps, and input
    and copy are added at 0.7 each. With "Delay" D ms and "Depth" d the delay sweeps between
    d·D·(1 − d) and d·D·(1 + d) ms; at "Depth" 0 the copy trails by one sample.

    Parameter order (the ring modulator and MIDI maps address them by index): 0 "Mix" (the
    framework's), 1 "Freq" (the LFO's rate, measure-locked on the "common" grid), 2 "Delay"
    (ms), 3 "Depth" (identifier "Amp": the LFO's amplitude), 4 "Stereo" (sets the LFO's stereo
    flag; the sweep reads the LFO's first channel for both sides). Scenes keep the LFO's wave
    settings in a child "WaveGenProcessor".

    Threads: the audio thread runs the block with the LFO and the delay line; "Stereo" may
    change from any thread and only writes the generator's flag. */
class ChorusProcessor : public LfoEffectProcessor
{
public:
    enum ParameterIndex
    {
        mixIndex = 0,
        freqIndex,
        delayIndex,
        depthIndex,
        stereoIndex
    };

    static constexpr float dryGain = 0.7f, wetGain = 0.7f;

    ChorusProcessor();

    const juce::String getName() const override { return "Chorus"; }
    void* getPlatformSpecificData() override { return nullptr; }

    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void parameterValueChanged (int index, float value) override;
    juce::Component* createNativeUI() override;
    void loadScene (juce::ValueTree) override;

    const SweptDelayLine& getDelayLine() const noexcept { return delayLine; }

private:
    SweptDelayLine delayLine { 2048, 512 };
    juce::AudioBuffer<float> wetBuffer { 2, 512 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChorusProcessor)
};

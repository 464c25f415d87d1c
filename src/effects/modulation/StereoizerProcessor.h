#pragma once

#include "framework/InternalPlugin.h"

/** The stereo widener ("Stereoizer", plug-in id 54), as far as its embedders need it today:
    the bit crusher owns one and drives it through the framework's entry points (prepare,
    block, play head) and through its first two parameters.

    Parameter order (embedders address parameters by index): 0 "Mix" (a copy sharing the
    framework's "Mix"), 1 "Width" (0 to 1), 2 "Min Freq" and 3 "Max Freq" (Hz, on the shared
    mel frequency range), the band whose phases the widening is to decorrelate. The widening
    itself is not here yet: the block passes the audio unchanged, so any "Mix" and "Width"
    give back the input. It has no scene keys of its own.

    Threads: the audio thread runs the block; parameters are read there without locks. */
class StereoizerProcessor : public InternalPlugin
{
public:
    enum ParameterIndex
    {
        mixIndex = 0,
        widthIndex,
        minFreqIndex,
        maxFreqIndex
    };

    StereoizerProcessor();

    const juce::String getName() const override { return "Stereoizer"; }

    void prepareToPlay_internal (double, int) override {}
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::Component* createNativeUI() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoizerProcessor)
};

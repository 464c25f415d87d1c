#pragma once

#include "InternalPlugin.h"

/** The "Gain" effect: one gain in decibels, applied with a ramp across each block. */
class GainProcessor : public InternalPlugin
{
public:
    GainProcessor();

    const juce::String getName() const override { return "Gain"; }
    void* getPlatformSpecificData() override { return nullptr; }

    void prepareToPlay_internal (double, int) override {}
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    juce::Component* createNativeUI() override;

    double getLastGain() const noexcept { return lastGain; }

private:
    double lastGain = 0.0;
};

#pragma once

#include "ControlBlockRamp.h"
#include "InternalPlugin.h"

/** The "Gain" effect: one gain in decibels, taken at the start of each control block and
    ramped to across it. */
class GainProcessor : public InternalPlugin
{
public:
    GainProcessor();

    const juce::String getName() const override { return "Gain"; }
    void* getPlatformSpecificData() override { return nullptr; }

    void prepareToPlay_internal (double, int) override {}
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    juce::Component* createNativeUI() override;

    /** The gain the running control block ramps to. */
    double getLastGain() const noexcept { return ramp.getTarget(); }

private:
    ControlBlockRamp ramp;
};

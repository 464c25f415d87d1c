#pragma once

#include "InternalPlugin.h"
#include "dsp/SimpleLimiter.h"

/** The "Limiter" effect: the limiter building block as an effect of its own, with its switch,
    threshold (dB), attack and release (samples) as parameters.

    Its scenes keep the limiter's own keys ("useLimiter", "limThreshold", "limAtt", "limRel")
    rather than parameter children, so a scene reads the same wherever the limiter is used. */
class LimiterProcessor : public InternalPlugin
{
public:
    LimiterProcessor();

    const juce::String getName() const override { return "Limiter"; }

    void prepareToPlay_internal (double, int) override {}
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    juce::Component* createNativeUI() override;

    void loadScene (juce::ValueTree) override;
    void saveScene (juce::ValueTree) override;

    /** The gain applied to the last sample, for a gain-reduction display. */
    float getAppliedGain() const noexcept { return limiter.getAppliedGain(); }

private:
    void copyParametersToLimiter() noexcept;

    SimpleLimiter limiter;
    MidiParam* useLimiter;
    MidiParam* threshold;
    MidiParam* attack;
    MidiParam* release;
};

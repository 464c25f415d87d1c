#pragma once

#include "ui/style/VQ_Slider.h"

/** A parameter slider drawn as a wheel: a dark slot with a 20-pixel handle that follows the
    value. The value follows the pointer's height (top 1, bottom 0), and the wheel never shows
    a name or a value label. It draws no modulation, so the knobs' refresh driver never looks
    at it for modulation: a modulated wheel costs its window nothing while its value stands.

    Message thread only, like every VQ_Slider. */
class ModWheel : public VQ_Slider
{
public:
    explicit ModWheel (MidiParam* param);

    void paint (juce::Graphics&) override;

    /** The centre of the handle for a normalised value, in a wheel of the given height. */
    static float handleCentreFor (float normalisedValue, int height) noexcept;

    static constexpr float handleHeight = 20.0f;

private:
    bool isModulated() const override { return false; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModWheel)
};

#pragma once

#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/VQ_Slider.h"

class InternalPlugin;

/** The limiter's view: one knob per parameter in a row. */
class LimiterUI : public ColorShiftingComponent
{
public:
    explicit LimiterUI (InternalPlugin& processor);

    void resized() override;

private:
    juce::OwnedArray<VQ_Slider> knobs;
};

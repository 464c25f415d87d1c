#pragma once

#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/VQ_Slider.h"

class GainProcessor;

/** The gain effect's view: one 60-pixel knob centred in 150 × 150. */
class GainUI : public ColorShiftingComponent
{
public:
    explicit GainUI (GainProcessor* processor);

    void resized() override;

private:
    GainProcessor* processor;
    juce::OwnedArray<VQ_Slider> knobs;
};

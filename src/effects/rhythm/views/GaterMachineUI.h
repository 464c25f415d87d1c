#pragma once

#include "ChanceSequenceUI.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/VQ_Slider.h"

class GaterProcessor;

/** The chance gate's editor: the step chances across the top half, the "Attack" and
    "Release" knobs below. The processor outlives it. Message thread. */
class GaterMachineUI : public ColorShiftingComponent,
                       public juce::SettableTooltipClient
{
public:
    explicit GaterMachineUI (GaterProcessor* processor);

    void resized() override;

    ChanceSequenceUI& getSequenceView() noexcept { return sequenceView; }
    VQ_Slider* getKnob (int index) const noexcept { return sliders[index]; }

private:
    GaterProcessor* processor;
    ChanceSequenceUI sequenceView;
    juce::OwnedArray<VQ_Slider> sliders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GaterMachineUI)
};

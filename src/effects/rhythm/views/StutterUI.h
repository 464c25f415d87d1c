#pragma once

#include "MeasureViewer.h"
#include "framework/views/AudioLevelIndicator.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/VQ_Slider.h"

class StutterProcessor;

/** The stutter's editor, 700 × 250: the measure view across the top (a press there triggers
    the stutter and picks its grain), the level meters of the "Stutters" and "Thru" stages with
    their faders at the right, the "Gate" and "Dynamics" switches and the knobs "Size",
    "Window", "Freq", "Move", "Position" and "Fade" below.

    The switches show the processor's options when the editor opens. Owns its children; the
    processor outlives it. Message thread. */
class StutterUI : public ColorShiftingComponent
{
public:
    explicit StutterUI (StutterProcessor* processor);

    void paint (juce::Graphics&) override {}
    void resized() override;

    /** The knob of a parameter by index; null for those shown elsewhere (the measure view
        stands for "Enabled", the meters' faders for "Thru" and "Stutters"). */
    VQ_Slider* getKnob (int parameterIndex) const noexcept { return knobs[parameterIndex]; }
    MeasureViewer& getMeasureView() noexcept               { return measureView; }
    AudioLevelIndicator& getThruMeter() noexcept           { return thruMeter; }
    AudioLevelIndicator& getStutterMeter() noexcept        { return stutterMeter; }
    juce::TextButton& getGateButton() noexcept             { return gateButton; }
    juce::TextButton& getDynamicsButton() noexcept         { return dynamicsButton; }

private:
    StutterProcessor* processor;
    juce::OwnedArray<VQ_Slider> knobs;
    AudioLevelIndicator thruMeter, stutterMeter;
    MeasureViewer measureView;
    juce::TextButton gateButton { "Gate" }, dynamicsButton { "Dynamics" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StutterUI)
};

#pragma once

#include "ui/style/ColorShiftingComponent.h"
#include "framework/views/Goniometer.h"
#include "ui/style/VQ_Slider.h"

class StereoizerProcessor;

/** The stereoizer's editor: its output's goniometer fills the view, with the four knobs
    ("Mix", "Width", "Min Freq", "Max Freq") in a row along the bottom over it.

    Owns its knobs and the goniometer, which holds the processor's two display queues; the
    processor outlives the editor. Message thread. */
class StereoizerUI : public ColorShiftingComponent
{
public:
    explicit StereoizerUI (StereoizerProcessor* processor);

    void paint (juce::Graphics&) override;
    void resized() override;

    VQ_Slider* getSlider (int parameterIndex) const noexcept { return sliders[parameterIndex]; }
    Goniometer& getGoniometer() noexcept                     { return goniometer; }

private:
    StereoizerProcessor* processor;
    juce::OwnedArray<VQ_Slider> sliders;
    Goniometer goniometer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoizerUI)
};

#pragma once

#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/VQ_Slider.h"

class Vocoder;

/** The pitch shifter's editor: one knob per parameter ("Mix", "Pitch Shift", "Pitch Shift 2")
    in a row. Owns its knobs; the processor outlives it. Message thread. */
class VocoderUI : public ColorShiftingComponent
{
public:
    explicit VocoderUI (Vocoder* processor);

    void paint (juce::Graphics&) override {}
    void resized() override;

    VQ_Slider* getSlider (int parameterIndex) const noexcept { return sliders[parameterIndex]; }

private:
    Vocoder* processor;
    juce::OwnedArray<VQ_Slider> sliders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VocoderUI)
};

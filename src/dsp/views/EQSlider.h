#pragma once

#include "ui/style/VQ_Slider.h"

/** One band of the graphic equaliser's editor: a knob on the band's gain drawn as a bar whose
    height is the gain, in a colour that drifts along the row. It takes no mouse input of its
    own; the editor draws the gains across the bars. Message thread only. */
class EQSlider : public VQ_Slider
{
public:
    explicit EQSlider (MidiParam* param);

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override;

    /** The filled rectangle the bar shows for a normalised value, in a bar of this size. */
    static juce::Rectangle<float> barFor (float value, float width, float height) noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EQSlider)
};

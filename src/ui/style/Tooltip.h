#pragma once

#include "ColorShiftingComponent.h"

/** A pop-up showing a slider's name and value below the slider each time the value changes,
    then shrinking and fading away. It does nothing until enabled. Message thread only. */
class Tooltip : public ColorShiftingComponent,
                public juce::Slider::Listener,
                public juce::DeletedAtShutdown
{
public:
    Tooltip() = default;

    void sliderValueChanged (juce::Slider*) override;
    void paint (juce::Graphics&) override;

    const juce::String& getText() const noexcept { return text; }

    bool enabled = false;

private:
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tooltip)
};

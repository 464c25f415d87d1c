#pragma once

#include "ui/style/ColorShiftingComponent.h"

/** The small pop-up that picks the palette seed of the whole interface by hue, saturation
    and brightness. Every move rebuilds the process-wide style sheet from the new seed and
    tells the top-level window, so the editor recolours as the slider moves.

    It lives as a child of the editor layout, owned by nobody: it deletes itself once neither
    it nor any child has the keyboard focus and the mouse is neither over it nor dragging in
    it (checked every 100 ms), or at shutdown. Message
    thread only. */
class ColorShifter : public ColorShiftingComponent,
                     private juce::Button::Listener,
                     private juce::Slider::Listener,
                     private juce::Timer,
                     public juce::DeletedAtShutdown
{
public:
    explicit ColorShifter (juce::Colour seed);
    ~ColorShifter() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDrag (const juce::MouseEvent&) override;

    /** Builds the seed from the sliders and recolours the interface with it. */
    void reseed();

    juce::Colour getLastSeed() const noexcept { return lastSeed; }

    juce::TextButton& getLightDarkButton() noexcept { return lightDark; }
    juce::Slider& getHueSlider() noexcept           { return hue; }
    juce::Slider& getSaturationSlider() noexcept    { return saturation; }
    juce::Slider& getBrightnessSlider() noexcept    { return brightness; }

    /** One focus check, as the timer runs it. */
    void timerCallback() override;

private:
    void buttonClicked (juce::Button*) override       { reseed(); }
    void sliderValueChanged (juce::Slider*) override  { reseed(); }

    juce::TextButton lightDark { "Light" };
    // The contrast slider stays hidden and unread: the palette grows from the seed alone. It
    // starts at the panel's saturation over the background's, for a contrast term to come.
    juce::Slider hue, contrast, saturation, brightness;
    juce::Colour lastSeed { juce::Colours::black };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorShifter)
};

#pragma once

#include "ui/style/ColorShiftingComponent.h"

/** The small pop-up that picks the palette seed of the whole interface by hue, saturation
    and brightness. Every move rebuilds the process-wide style sheet from the new seed and
    tells the top-level window, so the editor recolours as the slider moves.

    It lives as a child of the editor layout, owned by nobody: it deletes itself when a mouse
    button is pressed anywhere in the program outside it, when Escape is pressed in it, or at
    shutdown. It does not go with the keyboard focus: a window that the window system has not
    given the focus (no window manager, another program in front) could not keep it open. Message
    thread only. */
class ColorShifter : public ColorShiftingComponent,
                     private juce::Button::Listener,
                     private juce::Slider::Listener,
                     public juce::DeletedAtShutdown
{
public:
    explicit ColorShifter (juce::Colour seed);
    ~ColorShifter() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

    /** Builds the seed from the sliders and recolours the interface with it. */
    void reseed();

    juce::Colour getLastSeed() const noexcept { return lastSeed; }

    juce::TextButton& getLightDarkButton() noexcept { return lightDark; }
    juce::Slider& getHueSlider() noexcept           { return hue; }
    juce::Slider& getSaturationSlider() noexcept    { return saturation; }
    juce::Slider& getBrightnessSlider() noexcept    { return brightness; }

    /** Takes it away (from its parent) and deletes it, after the event under way. */
    void close();

private:
    void buttonClicked (juce::Button*) override       { reseed(); }
    void sliderValueChanged (juce::Slider*) override  { reseed(); }

    juce::TextButton lightDark { "Light" };
    // The contrast slider stays hidden and unread: the palette grows from the seed alone. It
    // starts at the panel's saturation over the background's, for a contrast term to come.
    juce::Slider hue, contrast, saturation, brightness;
    juce::Colour lastSeed { juce::Colours::black };
    bool closing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorShifter)
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The glow a learnable control draws around itself while it waits for MIDI: a blurred
    copy of the control in the glow colour under the control, plus a faint tint. */
class MidiGlowEffect : public juce::GlowEffect
{
public:
    MidiGlowEffect();

    void setGlowProperties (float newRadius, juce::Colour newColour);
    float getRadius() const noexcept { return radius; }
    juce::Colour getColour() const noexcept { return colour; }

    void applyEffect (juce::Image& image, juce::Graphics& g, float scaleFactor, float alpha) override;

private:
    float radius = 2.0f;
    juce::Colour colour { 0x00000000 };
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** The base of nearly every view of the system.

    A view takes the palette colours of its parent and keeps slightly more saturated, slightly
    darker copies of them in its own colour table (refreshColors), so each nesting level of the
    interface is a shade darker than the one around it without any view choosing colours. The
    standard JUCE ids are derived too, so plain JUCE children painted inside pick up the shade. */
class ColorShiftingComponent : public juce::Component
{
public:
    ColorShiftingComponent() = default;

    /** Re-derives this view's colours from its parent; cheap when nothing changed, so views
        may call it first thing in paint. */
    void refreshColors();

    /** Derives the standard JUCE colour ids from the parent's palette. */
    void refreshCompColors();

    /** Only the saturation changes what is drawn; the hue is kept for callers that pass one. */
    void setBaseColorShift (float hue, float saturation) noexcept;

    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override  { repaint(); }

protected:
    float hueShift = 0.01f;
    float saturationFactor = 1.01f;
    float brightnessFactor = 0.95f;
    float baseHueShift = 0.02f;

private:
    juce::Colour derivedFromParent (int colourId) const;
    juce::Colour shade (juce::Colour parentColour) const;

    /** The parent's seed colour last shaded, the factors it was shaded with, and the result. */
    struct SeedShade
    {
        juce::Colour parent;
        float saturation, brightness;
        juce::Colour shaded;
    };
    std::optional<SeedShade> lastSeed;
};

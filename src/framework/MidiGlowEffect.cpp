/*
 * Paints a blurred glow, the sharp image over it and a faint wash on top, from its own copies of
 * the radius and colour that it also hands to GlowEffect.
 */
#include "MidiGlowEffect.h"

MidiGlowEffect::MidiGlowEffect()
{
    GlowEffect::setGlowProperties (radius, colour);
}

void MidiGlowEffect::setGlowProperties (float newRadius, juce::Colour newColour)
{
    radius = newRadius;
    colour = newColour;
    GlowEffect::setGlowProperties (newRadius, newColour);
}

void MidiGlowEffect::applyEffect (juce::Image& image, juce::Graphics& g, float scaleFactor, float alpha)
{
    juce::Image glow (image.getFormat(), image.getWidth(), image.getHeight(), true);

    const auto size = juce::roundToInt (radius * scaleFactor * 2.0f);
    // With radius 0 glow stays blank and no kernel is built.
    if (size > 0)
    {
        juce::ImageConvolutionKernel blur (size);
        blur.createGaussianBlur (radius);
        blur.rescaleAllValues (radius);
        blur.applyToImage (glow, image, image.getBounds());
    }

    g.setColour (colour.withMultipliedAlpha (alpha));
    // The last argument fills the blurred alpha with the current colour, so the image's own
    // colours don't show.
    g.drawImageAt (glow, 0, 0, true);

    g.setOpacity (alpha);
    g.drawImageAt (image, 0, 0);

    // The wash is capped at 0.2 so the control stays readable.
    const auto tint = std::min (colour.getFloatAlpha(), 0.2f);
    if (tint > 0.0f)
    {
        g.setColour (colour.withAlpha (tint));
        g.fillAll();
    }
}

/*
 * Finds a colour that meets a contrast limit by bisecting the blend between a colour known to pass
 * and the one asked for. readableOn searches from white or black and fadedOn from the ground
 * itself, so the search starts at a passing end and closes in on the text colour. Contrast is
 * measured on opaque colours throughout, and the text's own alpha is put back on the result.
 */
#include "TextContrast.h"

#include <cmath>

namespace
{
    // Undoes the sRGB curve, giving linear light. Very dark channels use the straight part: 10 /
    // 255 = 0.0392 is just under the limit, while 11 takes the power.
    float contrastLinear (juce::uint8 channel) noexcept
    {
        const auto c = (float) channel / 255.0f;
        return c <= 0.03928f ? c / 12.92f : std::pow ((c + 0.055f) / 1.055f, 2.4f);
    }

    /** The colour furthest along from -> to that still passes `keeps` (`from` must pass). */
    template <typename Keeps>
    juce::Colour contrastFurthestPassing (juce::Colour from, juce::Colour to, Keeps keeps) noexcept
    {
        auto found = from;
        float lower = 0.0f, upper = 1.0f;
        // Twelve halvings place the blend to within 1/4096, finer than one 8-bit channel step.
        // Only passing colours are stored in found, so rounding cannot return one that just fails.
        for (int i = 0; i < 12; ++i)
        {
            const auto middle = 0.5f * (lower + upper);
            const auto c = from.interpolatedWith (to, middle);
            if (keeps (c))
            {
                lower = middle;
                found = c;
            }
            else
            {
                upper = middle;
            }
        }
        return found;
    }
}

namespace TextContrast
{

float luminance (juce::Colour c) noexcept
{
    return 0.2126f * contrastLinear (c.getRed()) + 0.7152f * contrastLinear (c.getGreen()) + 0.0722f * contrastLinear (c.getBlue());
}

float ratio (juce::Colour a, juce::Colour b) noexcept
{
    const auto la = luminance (a), lb = luminance (b);
    // The 0.05 keeps the divisor above zero for black: white on black gives 1.05 / 0.05 = 21.
    return (juce::jmax (la, lb) + 0.05f) / (juce::jmin (la, lb) + 0.05f);
}

juce::Colour readableOn (juce::Colour text, juce::Colour ground, float minimumRatio) noexcept
{
    const auto opaque = text.withAlpha (1.0f);
    if (ratio (opaque, ground) >= minimumRatio)
        return text;

    const auto white = juce::Colours::white, black = juce::Colours::black;
    const auto towards = ratio (white, ground) >= ratio (black, ground) ? white : black;
    // When even the extreme falls short, the search would have no passing start. On mid grey (128)
    // black gives about 5.3, so a minimum of 7 returns plain black.
    if (ratio (towards, ground) <= minimumRatio)
        return towards.withAlpha (text.getAlpha());

    // The least change that reaches the ratio: the colour nearest the text that does.
    return contrastFurthestPassing (towards, opaque, [&] (juce::Colour c) { return ratio (c, ground) >= minimumRatio; })
               .withAlpha (text.getAlpha());
}

juce::Colour fadedOn (juce::Colour text, juce::Colour ground, float maximumRatio) noexcept
{
    const auto opaque = text.withAlpha (1.0f);
    if (ratio (opaque, ground) <= maximumRatio)
        return text;

    // The ground against itself has ratio 1, so it passes for a maximum of 1 or more.
    return contrastFurthestPassing (ground.withAlpha (1.0f), opaque, [&] (juce::Colour c) { return ratio (c, ground) <= maximumRatio; })
               .withAlpha (text.getAlpha());
}

}

#include "PaintAsButton.h"

float buttonPositionalHueShift (const juce::Component& c) noexcept
{
    return (float) (c.getX() + c.getY()) / 15000.0f;
}

void paintAsButton (juce::Graphics& g, juce::Component& c, bool isMouseOver, bool isButtonDown, bool isOn)
{
    const auto w = c.getWidth(), h = c.getHeight();
    if (w < 10 || h < 10)
        return;

    const auto useOnColour = isOn || c.getProperties().contains ("alwaysOn");
    auto base = c.findColour (useOnColour ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);

    if (isMouseOver || isButtonDown)
        base = base.withMultipliedBrightness (1.1f);

    if (! c.isEnabled())
        base = base.withMultipliedSaturation (0.33f).withMultipliedAlpha (0.33f).withMultipliedBrightness (0.66f);

    base = base.withRotatedHue (buttonPositionalHueShift (c));
    base = base.withAlpha (juce::jmin (base.getFloatAlpha(), 0.45f));

    g.setGradientFill (juce::ColourGradient (base, (float) (w / 2), 0.0f,
                                             base.withAlpha (0.0f), (float) (w / 2), (float) juce::jmax (h, w / 2), false));

    if ((bool) c.getProperties().getWithDefault ("square", false))
        g.fillRect (1, 1, juce::jmax (0, w - 2), juce::jmax (0, h - 2));
    else
        g.fillRoundedRectangle (1.0f, 1.0f, (float) (w - 2), (float) (h - 2), (float) (h / 3 - 2));
}

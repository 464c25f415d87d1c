/*
 * Computes a radial gradient from the view's place relative to its monitor's middle, and can keep
 * the result as a picture. Both cached calls end in the static paint, which does the drawing.
 */
#include "ScreenSheen.h"

#include "MonitorArea.h"

void ScreenSheen::paint (juce::Graphics& g, const juce::Component& c, juce::Colour base)
{
    const auto monitor = findMonitorArea (c);
    if (! monitor.has_value())
        return;

    const auto screen = c.getScreenBounds();
    const auto w = c.getWidth(), h = c.getHeight();
    const auto mx = (float) (monitor->getX() + monitor->getWidth() / 2);
    const auto b = std::atan2 ((float) (screen.getX() + screen.getWidth() / 2) - mx,
                               -(float) (screen.getY() + screen.getHeight() / 2));
    const auto pi = juce::MathConstants<float>::pi;
    const auto r = 1.25f * (float) juce::jmin (w / 2, h / 2);
    // For a 200 by 100 view centred under the monitor's middle, b is pi and r is 62.5, so the
    // centre lies at (100, -12.5), just above the view's top edge.
    const juce::Point<float> p ((float) (w / 2) + r * std::sin (b + pi), (float) (h / 2) - r * std::cos (b + pi));
    const auto spread = 0.9f * (float) juce::jmax (w / 2, h / 2);

    juce::ColourGradient sheen (base.withAlpha (0.05f), p,
                                base.withAlpha (0.05f).withBrightness (0.0f).withRotatedHue (0.2f),
                                p.translated (spread, spread), true);
    // Between these two stops the gradient is fully clear, which parts the tinted centre from the
    // faint black at the rim.
    sheen.addColour (0.4, base.withAlpha (0.0f).withRotatedHue (0.1f));
    sheen.addColour (0.6, base.withAlpha (0.0f).withRotatedHue (0.15f));
    g.setGradientFill (sheen);
    g.fillAll();
}

void ScreenSheen::paintCached (juce::Graphics& g, const juce::Component& c, juce::Colour base, juce::Point<int> size)
{
    if (size.x <= 0 || size.y <= 0)
        return;

    g.drawImageAt (getPicture (c, base, size), 0, 0);
}

// The reference is to the member picture, so a later call with another size, place or colour
// changes what it shows. The gradient's geometry comes from c's own size; `size` sets only the
// picture's extent.
const juce::Image& ScreenSheen::getPicture (const juce::Component& c, juce::Colour base, juce::Point<int> size)
{
    const auto at = c.getScreenBounds();
    if (picture.getWidth() != size.x || picture.getHeight() != size.y || at != litFrom || base != litColour)
    {
        picture = juce::Image (juce::Image::ARGB, juce::jmax (1, size.x), juce::jmax (1, size.y), true);
        juce::Graphics pg (picture);
        paint (pg, c, base);
        litFrom = at;
        litColour = base;
    }

    return picture;
}

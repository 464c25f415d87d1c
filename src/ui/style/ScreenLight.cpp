/*
 * Draws the light afresh on each call and keeps nothing between calls. The sheen is passed on to
 * ScreenSheen, while the edge strips are worked out here from the view's screen bounds and the
 * horizontal middle of its monitor.
 */
#include "ScreenLight.h"

#include "MonitorArea.h"
#include "ScreenSheen.h"

namespace ScreenLight
{
    void paintSheen (juce::Graphics& g, const juce::Component& c, juce::Colour base)
    {
        ScreenSheen::paint (g, c, base);
    }

    void paintEdges (juce::Graphics& g, const juce::Component& c, juce::Colour edge)
    {
        const auto monitor = findMonitorArea (c);
        if (! monitor.has_value())
            return;

        const auto screen = c.getScreenBounds();
        const auto w = (float) c.getWidth(), h = (float) c.getHeight();
        const auto mx = (float) (monitor->getX() + monitor->getWidth() / 2);
        // With mx at 960, a right edge at 660 and a vertical middle at 300, this is atan2 (300,
        // 300): about 0.79 as brightness for the sides and top, and its sine, about 0.71, for the
        // bottom.
        const auto a = std::atan2 (mx - (float) screen.getRight(), (float) screen.getY() + (float) screen.getHeight() / 2.0f);

        const auto side = edge.withBrightness (a);
        const auto bottom = edge.withBrightness (std::sin (a));
        // A view under 4 pixels wide or high gets thinner strips, though the fade still spans 4.
        const auto dx = juce::jmin (4.0f, w), dy = juce::jmin (4.0f, h);

        const auto strip = [&g] (juce::Colour from, juce::Point<float> p0, juce::Colour to, juce::Point<float> p1,
                                 juce::Rectangle<float> area)
        {
            g.setGradientFill (juce::ColourGradient (from, p0, to, p1, false));
            g.fillRect (area);
        };

        strip (side.withAlpha (0.1f), { w - 4.0f, 0.0f }, side, { w, 0.0f }, { w - dx, 0.0f, dx, h });
        strip (side.withAlpha (0.1f), { 4.0f, 0.0f }, side, { 0.0f, 0.0f }, { 0.0f, 0.0f, dx, h });
        strip (side, { 0.0f, 0.0f }, side.withAlpha (0.1f), { 0.0f, 4.0f }, { 0.0f, 0.0f, w, dy });
        strip (bottom.withAlpha (0.1f), { 0.0f, h - 4.0f }, bottom, { 0.0f, h }, { 0.0f, h - dy, w, dy });
    }
}

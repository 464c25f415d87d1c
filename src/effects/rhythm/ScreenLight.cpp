/*
 * Shades a component as if a lamp hung at the middle of its monitor's width, at screen height 0.
 * Both functions derive an angle from the component's place on the screen, so the shading depends
 * on where the window lies, and both draw nothing when no monitor is found. One lays a faint
 * radial sheen over the area, the other thin strips along the four borders.
 */
#include "ScreenLight.h"

#include "ui/style/MonitorArea.h"

namespace ScreenLight
{
    void paintSheen (juce::Graphics& g, const juce::Component& c, juce::Colour base)
    {
        const auto monitor = findMonitorArea (c);
        if (! monitor.has_value())
            return;

        const auto screen = c.getScreenBounds();
        const auto w = c.getWidth(), h = c.getHeight();
        const auto mx = (float) (monitor->getX() + monitor->getWidth() / 2);
        // The angle points from the lamp to the component's centre, so adding pi turns it back
        // towards the lamp. Straight under the lamp p lies r above the centre: for 200 by 100
        // pixels r is 62.5 and p is (100, -12.5).
        const auto b = std::atan2 ((float) (screen.getX() + screen.getWidth() / 2) - mx,
                                   -(float) (screen.getY() + screen.getHeight() / 2));
        const auto pi = juce::MathConstants<float>::pi;
        const auto r = 1.25f * (float) juce::jmin (w / 2, h / 2);
        const juce::Point<float> p ((float) (w / 2) + r * std::sin (b + pi), (float) (h / 2) - r * std::cos (b + pi));
        const auto spread = 0.9f * (float) juce::jmax (w / 2, h / 2);

        juce::ColourGradient sheen (base.withAlpha (0.05f), p,
                                    base.withAlpha (0.05f).withBrightness (0.0f).withRotatedHue (0.2f),
                                    p.translated (spread, spread), true);
        // The glow is gone at 0.4 of the radius and the dark rim starts after 0.6, leaving a clear
        // band between them.
        sheen.addColour (0.4, base.withAlpha (0.0f).withRotatedHue (0.1f));
        sheen.addColour (0.6, base.withAlpha (0.0f).withRotatedHue (0.15f));
        g.setGradientFill (sheen);
        g.fillAll();
    }

    void paintEdges (juce::Graphics& g, const juce::Component& c, juce::Colour edge)
    {
        const auto monitor = findMonitorArea (c);
        if (! monitor.has_value())
            return;

        const auto screen = c.getScreenBounds();
        const auto w = (float) c.getWidth(), h = (float) c.getHeight();
        const auto mx = (float) (monitor->getX() + monitor->getWidth() / 2);
        const auto a = std::atan2 (mx - (float) screen.getRight(), (float) screen.getY() + (float) screen.getHeight() / 2.0f);

        const auto side = edge.withBrightness (a);
        const auto bottom = edge.withBrightness (std::sin (a));
        // A component smaller than 4 pixels gets strips of its own size, so that no fill starts
        // outside it.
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

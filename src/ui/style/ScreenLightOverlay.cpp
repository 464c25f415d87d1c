/*
 * Paints the light into a kept picture when something it depends on has changed, then lays that
 * picture over the view. Size, screen bounds, both colours and the order together decide whether
 * the picture still holds.
 */
#include "ScreenLightOverlay.h"

#include "ScreenLight.h"
#include "MonitorArea.h"

void ScreenLightOverlay::paint (juce::Graphics& g, const juce::Component& view, juce::Colour sheenBase, juce::Colour edge, Order order)
{
    const auto w = view.getWidth(), h = view.getHeight();
    if (w <= 0 || h <= 0)
        return;

    const auto at = view.getScreenBounds();
    if (picture.getWidth() != w || picture.getHeight() != h || at != litFrom || sheenBase != litSheen || edge != litEdge
        || order != litOrder)
    {
        litFrom = at, litSheen = sheenBase, litEdge = edge, litOrder = order;
        lit = findMonitorArea (view).has_value();
        // Made even without a monitor: the size test above would otherwise fail on every paint.
        picture = juce::Image (juce::Image::ARGB, w, h, true);

        if (lit)
        {
            juce::Graphics pg (picture);
            if (order == Order::sheenOverEdges)
                ScreenLight::paintEdges (pg, view, edge);
            ScreenLight::paintSheen (pg, view, sheenBase);
            if (order == Order::edgesOverSheen)
                ScreenLight::paintEdges (pg, view, edge);
        }
    }

    if (lit)
        g.drawImageAt (picture, 0, 0);
}

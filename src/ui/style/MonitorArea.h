#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** The user area of the display a component is on, or nothing when the process has no display
    (a headless test, a render without a screen). Views that light themselves from the screen
    ask this instead of Component::getParentMonitorArea, which needs a display. Message thread. */
inline std::optional<juce::Rectangle<int>> findMonitorArea (const juce::Component& c)
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (c.getScreenBounds()))
        return display->userArea;

    return std::nullopt;
}

/** The user area of the main display, or nothing without a display. */
inline std::optional<juce::Rectangle<int>> findMainDisplayArea()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;

    return std::nullopt;
}

/** Component::centreWithSize, which centres in the parent or on the main display, made safe
    for a process without a display: there the component only takes the size. */
inline void centreWithSizeSafely (juce::Component& c, int width, int height)
{
    if (c.getParentComponent() != nullptr || findMainDisplayArea().has_value())
        c.centreWithSize (width, height);
    else
        c.setSize (width, height);
}

/** Where a window with these screen bounds lies wholly on the display nearest to its top-left
    corner, moved in from the edges it passes. One wider than the display keeps its right edge
    (where its close button is) on it, one taller its top (its title). Without a display the
    bounds stay as they are. */
inline juce::Rectangle<int> keptOnScreen (juce::Rectangle<int> bounds)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForPoint (bounds.getTopLeft());
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    if (display == nullptr)
        return bounds;

    const auto area = display->userArea;
    return bounds.withPosition (juce::jmin (juce::jmax (bounds.getX(), area.getX()), area.getRight() - bounds.getWidth()),
                                juce::jmax (juce::jmin (bounds.getY(), area.getBottom() - bounds.getHeight()), area.getY()));
}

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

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

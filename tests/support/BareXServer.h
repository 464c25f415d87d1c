#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lumenara::test
{
    /** Sends a window the X server's notice that an area of it (in the window's own pixels) has
        been uncovered and needs painting, as it does when a menu or a dialog over the window
        closes. When this returns the notice waits on JUCE's connection to the display, unread. */
    void sendUncoveredNotice (juce::ComponentPeer& window, juce::Rectangle<int> area);
}

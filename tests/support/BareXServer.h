#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lumenara::test
{
    /** Sends a window the X server's notice that an area of it (in the window's own pixels) has
        been uncovered and needs painting, as it does when a menu or a dialog over the window
        closes. When this returns the notice waits on JUCE's connection to the display, unread. */
    void sendUncoveredNotice (juce::ComponentPeer& window, juce::Rectangle<int> area);

    /** Sends a window what the X server sends for a quick click of the left button at a point
        (in the window's own pixels): the press and the release, both waiting on JUCE's
        connection, unread, when this returns. The pointer is first moved there. */
    void sendClick (juce::ComponentPeer& window, juce::Point<int> at);

    /** Sends a window the pointer's arrival at a point, no button held. */
    void sendMotion (juce::ComponentPeer& window, juce::Point<int> at);
}

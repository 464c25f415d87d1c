#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Whether c and every component above it are visible and the outermost one is a window on
    the desktop: Component::isShowing without its last question, whether that window is
    minimised, which on X11 is a round trip to the display server. Views ask this from their
    paint (a minimised window gets no paint calls to answer) so that painting a frame never
    waits on the server; whatever schedules repaints still asks isShowing. Message thread. */
inline bool isShownInWindow (const juce::Component& c)
{
    for (auto* p = &c;; p = p->getParentComponent())
    {
        if (! p->isVisible())
            return false;

        if (p->getParentComponent() == nullptr)
            return p->isOnDesktop();
    }
}

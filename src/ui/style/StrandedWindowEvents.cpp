// Speaks Xlib through JUCE's loader of it, whose names (Window, Screen, ...) clash with the
// product's own in a unity batch: this file is compiled on its own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

#include "StrandedWindowEvents.h"

namespace StrandedWindowEvents
{

#if JUCE_LINUX || JUCE_BSD
namespace
{
    /** The connection's descriptor when events wait in Xlib's queue, else -1. */
    int connectionWithWaitingEvents()
    {
        auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = windows != nullptr ? windows->getDisplay() : nullptr;
        if (display == nullptr)
            return -1;

        auto* x = juce::X11Symbols::getInstance();
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        return x->xEventsQueued (display, QueuedAlready) > 0 ? x->xConnectionNumber (display) : -1;
    }
}
#endif

void handOnSoon()
{
   #if JUCE_LINUX || JUCE_BSD
    if (connectionWithWaitingEvents() < 0)
        return;

    juce::MessageManager::callAsync ([]
    {
        // Looked at again: JUCE, or an earlier message of this kind, may have read them
        // meanwhile. Its own handler of the connection reads the queue until it is empty.
        if (const auto fd = connectionWithWaitingEvents(); fd >= 0)
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
    });
   #endif
}

}

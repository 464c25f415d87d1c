// Linked into the test programs that open windows (and only there: it speaks Xlib, whose names
// clash with the product's own in a unity batch). A bare Xvfb has no window manager, so the
// names a window manager would have created (WM_PROTOCOLS and friends) do not exist and JUCE's
// window setup fails with BadAtom: they are made once, before any test.

#include "BareXServer.h"

#include "ui/style/WindowManagerAtoms.h"

#include <X11/Xlib.h>

namespace
{
    const bool windowManagerNames = WindowManagerAtoms::ensure();
}

namespace lumenara::test
{
    void sendUncoveredNotice (juce::ComponentPeer& window, juce::Rectangle<int> area)
    {
        auto* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;

        XEvent event {};
        event.xexpose.type = Expose;
        event.xexpose.display = display;
        event.xexpose.window = (Window) (juce::pointer_sized_uint) window.getNativeHandle();
        event.xexpose.x = area.getX();
        event.xexpose.y = area.getY();
        event.xexpose.width = area.getWidth();
        event.xexpose.height = area.getHeight();
        XSendEvent (display, event.xexpose.window, False, ExposureMask, &event);

        // Once the server has answered, it has passed the notice on.
        XSync (display, False);
        XCloseDisplay (display);
    }
}

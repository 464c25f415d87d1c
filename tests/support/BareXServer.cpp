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
    namespace
    {
        /** Sends the window one pointer event of the kind at a point, the button state before
            it as given. */
        void sendPointer (Display* display, Window window, int type, juce::Point<int> at, unsigned int state)
        {
            XEvent event {};
            auto& e = event.xbutton;   // a button event and a motion event share their layout
            e.type = type;
            e.display = display;
            e.window = window;
            e.root = DefaultRootWindow (display);
            e.subwindow = None;
            e.time = CurrentTime;
            e.x = at.x;
            e.y = at.y;

            Window child = None;
            XTranslateCoordinates (display, window, e.root, at.x, at.y, &e.x_root, &e.y_root, &child);
            e.same_screen = True;
            e.state = state;

            if (type == MotionNotify)
            {
                event.xmotion.is_hint = NotifyNormal;
                XSendEvent (display, window, False, PointerMotionMask, &event);
            }
            else
            {
                e.button = Button1;
                XSendEvent (display, window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
            }
        }

        template <typename Send>
        void withWindow (juce::ComponentPeer& peer, Send send)
        {
            auto* display = XOpenDisplay (nullptr);
            if (display == nullptr)
                return;

            send (display, (Window) (juce::pointer_sized_uint) peer.getNativeHandle());

            // Once the server has answered, it has passed the events on.
            XSync (display, False);
            XCloseDisplay (display);
        }
    }

    void sendUncoveredNotice (juce::ComponentPeer& window, juce::Rectangle<int> area)
    {
        withWindow (window, [area] (Display* display, Window w)
        {
            XEvent event {};
            event.xexpose.type = Expose;
            event.xexpose.display = display;
            event.xexpose.window = w;
            event.xexpose.x = area.getX();
            event.xexpose.y = area.getY();
            event.xexpose.width = area.getWidth();
            event.xexpose.height = area.getHeight();
            XSendEvent (display, w, False, ExposureMask, &event);
        });
    }

    void sendClick (juce::ComponentPeer& window, juce::Point<int> at)
    {
        withWindow (window, [at] (Display* display, Window w)
        {
            sendPointer (display, w, MotionNotify, at, 0);
            sendPointer (display, w, ButtonPress, at, 0);
            sendPointer (display, w, ButtonRelease, at, Button1Mask);
        });
    }

    void sendMotion (juce::ComponentPeer& window, juce::Point<int> at)
    {
        withWindow (window, [at] (Display* display, Window w) { sendPointer (display, w, MotionNotify, at, 0); });
    }
}

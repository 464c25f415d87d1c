// Linked into the test programs that open windows. A bare Xvfb has no window manager, so
// the atoms a window manager would have created (WM_PROTOCOLS and friends) do not exist and
// JUCE's window setup fails with BadAtom. Interning them once, before any test, creates them
// for the server's lifetime.

#include <X11/Xlib.h>

#include <cstdlib>
#include <initializer_list>

namespace
{
    struct InternWindowManagerAtoms
    {
        InternWindowManagerAtoms()
        {
            if (std::getenv ("DISPLAY") == nullptr)
                return;

            if (auto* display = XOpenDisplay (nullptr); display != nullptr)
            {
                for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                    "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
                    XInternAtom (display, name, False);

                // Kept open: when its last client leaves, Xvfb resets and forgets the atoms.
            }
        }
    };

    const InternWindowManagerAtoms internAtoms;
}

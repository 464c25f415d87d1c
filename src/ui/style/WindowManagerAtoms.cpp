// Speaks Xlib through JUCE's loader of it, whose names (Window, Screen, ...) clash with the
// product's own in a unity batch: this file is compiled on its own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "WindowManagerAtoms.h"

#include <cstdlib>

namespace WindowManagerAtoms
{

bool ensure()
{
   #if JUCE_LINUX || JUCE_BSD
    static const bool made = []
    {
        const auto* name = std::getenv ("DISPLAY");
        if (name == nullptr || *name == 0)
            return false;

        auto* x = juce::X11Symbols::getInstance();
        if (! x->loadAllSymbols())
            return false;

        // JUCE's window system, which starts later, makes the same call first when it is
        // the application's.
        x->xInitThreads();

        // Kept open, see above.
        auto* display = x->xOpenDisplay (name);
        if (display == nullptr)
            return false;

        for (auto* atom : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                            "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            if (x->xInternAtom (display, atom, False) == None)
                return false;

        return true;
    }();

    return made;
   #else
    return true;
   #endif
}

}

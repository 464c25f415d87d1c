#pragma once

/** The names a window manager creates on its X display (WM_PROTOCOLS and its kin).

    JUCE's windows set properties under these names. On a display that no window manager has
    served (a bare Xvfb, as on a build machine) the names do not exist, so JUCE asks for them
    as atom 0 and the X server refuses the property with BadAtom. JUCE's applications install
    an X error handler that lets that pass; any other program (the offline renderer, a test
    program) is ended by Xlib's own handler before its first window shows.

    Call ensure() before JUCE opens its connection to the display (JUCE looks the names up
    once, then). Message thread. */
namespace WindowManagerAtoms
{
    /** Creates the names on the display that DISPLAY names, when there is one, and returns
        whether they exist. The connection made for it stays open for the life of the process:
        an X server whose last client leaves forgets the names it was given. */
    bool ensure();
}

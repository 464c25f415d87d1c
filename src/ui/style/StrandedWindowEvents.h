#pragma once

/** Window-system events that wait in Xlib's queue while the display's connection is quiet.

    JUCE reads the X display's events when its connection has something to read. A request that
    waits for the server's reply (the pointer position, which JUCE asks for whenever a view
    checks whether the mouse is over it and a popup menu polls all the time it is open) first
    moves the events that have arrived meanwhile into Xlib's queue: the connection is then quiet,
    and those events wait until another one arrives, which on a still desktop may take any time.
    The server's notice that a closed menu or window has uncovered part of a window is such an
    event: the part keeps showing what covered it until the pointer passes over it; so may be a
    click or a key that was put aside that way.

    handOnSoon() has JUCE read the events that wait in the queue, as their arrival would have,
    from a message of its own once the caller has returned. Never at once: the editor asks on
    its display refresh, and the handler of an event may delete any window (a click on a close
    button, a menu's choice that replaces an effect, a key that quits), while the window's peer
    goes on calling its refresh listeners and the editor goes on with its poll. Message thread. */
namespace StrandedWindowEvents
{
    void handOnSoon();
}

#pragma once

/** Window-system events that wait in Xlib's queue while the display's connection is quiet.

    JUCE reads the X display's events when its connection has something to read. A request that
    waits for the server's reply (the pointer position, which JUCE asks for whenever a view
    checks whether the mouse is over it and a popup menu polls all the time it is open) first
    moves the events that have arrived meanwhile into Xlib's queue: the connection is then quiet,
    and those events wait until another one arrives, which on a still desktop may take any time.
    The server's notice that a closed menu or window has uncovered part of a window is such an
    event: the part keeps showing what covered it until the pointer passes over it.

    dispatch() hands JUCE the events that wait in the queue, as their arrival would have; the
    editor runs it on its display refresh. Message thread. */
namespace StrandedWindowEvents
{
    void dispatch();
}

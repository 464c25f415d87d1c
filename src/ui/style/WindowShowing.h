#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Whether a component is on screen, as juce::Component::isShowing() tells it, for views that
    ask on every display refresh.

    JUCE answers the "not minimised" part of isShowing() by reading a property of the window
    from the X server, a round trip per call: a window of live views asking on every refresh
    spends most of its idle time waiting on the server. Here the visibility of the component
    and its parents is read as JUCE does, and the window's minimised state is asked at most
    once per window every while and kept meanwhile: a restored window is seen within
    minimisedKeptMs, so its views move again at once; a window that was just minimised may be
    taken for showing for up to showingKeptMs, which costs only the refreshes of views nobody
    sees. A window on screen, the usual case, is asked once every showingKeptMs.

    Message thread only. */
class WindowShowing
{
public:
    static constexpr juce::uint32 showingKeptMs = 1000, minimisedKeptMs = 250;

    /** isShowing(), with the window's minimised state as last asked. */
    static bool isShowing (const juce::Component&);

    /** Forgets every kept state, so the next question asks the windows again. */
    static void forgetAll() noexcept;
};

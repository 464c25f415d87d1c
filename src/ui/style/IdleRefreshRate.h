#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Slows a window's display refresh while nothing in it is drawn.

    On Linux JUCE 7 runs each window's display refresh at the display's rate (at most
    DisplayRefreshCap::maxHz here) whether or not anything is drawn, and every refresh wakes
    JUCE's timer thread and the message thread twice over: in a still window those refreshes
    are nearly all it costs. This hears every repaint asked of the window and, once
    quietRefreshes refreshes in a row drew nothing, lowers the window's refresh to its idle rate
    (idleHz unless the window asks for another); the views' polls that ride on it
    (DisplayTimer, the knobs' driver) then look less often.

    It goes back to the full rate, and draws what was asked at once, as soon as a repaint is
    asked from outside a refresh (the pointer, a timer, a message from the processor), and
    when polls on the refresh draw on two refreshes in a row (an animation that polls). A
    repaint a poll asks on a refresh (see Refreshing) is drawn at the end of that very refresh,
    so a poll that draws now and then (the offline notice's dots) leaves the window slow.

    It hears repaints through a cached-image hook on the window, which JUCE asks on every
    repaint within the window and never paints through while the window is on the desktop
    (only a child is painted through its cached image): so it serves a component only while
    that is a window of its own. Message thread only; the window owns it (a member of it, or
    gone before it). */
class IdleRefreshRate : private juce::AsyncUpdater
{
public:
    static constexpr double idleHz = 10.0;
    static constexpr int quietRefreshes = 6;

    /** idleRateHz: the refresh while nothing is drawn; a window that holds no poll (a tip's)
        may take a slower one than idleHz, which the views' polls need. */
    explicit IdleRefreshRate (juce::Component& window, double idleRateHz = idleHz);
    ~IdleRefreshRate() override;

    /** Whether the window's refresh runs at its idle rate now. */
    bool isIdle() const noexcept { return idle; }

    /** Marks the repaints asked while it lives as asked on a display refresh (by a poll that
        rides on it), which is drawn at the end of that refresh. */
    struct Refreshing
    {
        Refreshing() noexcept  { ++depth; }
        ~Refreshing() noexcept { --depth; }

        Refreshing (const Refreshing&) = delete;
        Refreshing& operator= (const Refreshing&) = delete;

        static bool isActive() noexcept { return depth > 0; }

    private:
        static inline int depth = 0;
    };

private:
    class RepaintHook;

    void asked();
    void refreshed();
    void handleAsyncUpdate() override;
    void setIdle (bool shouldBeIdle);

    /** Has the window's peer read its display's rate again, at hz (0: the display's own);
        idleRateHz is the window's idle rate, which its clock may run at now. */
    static void applyRate (juce::ComponentPeer& peer, double hz, double idleRateHz);

    juce::Component::SafePointer<juce::Component> window;
    const double idleRate;
    RepaintHook* hook = nullptr;                     // owned by the window
    juce::ComponentPeer* ratedPeer = nullptr;
    bool idle = false, askedSinceRefresh = false;
    int quiet = 0, drawnInARow = 0;
    juce::VBlankAttachment refresh;

    JUCE_DECLARE_NON_COPYABLE (IdleRefreshRate)
};

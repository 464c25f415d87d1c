#pragma once

#include "DisplayRefreshCap.h"
#include "IdleRefreshRate.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A view's poll, called on the display refresh that its window runs anyway rather than on a
    clock of its own: the interface of juce::Timer (startTimer, stopTimer, timerCallback), but
    a window full of polling views wakes the message thread once per refresh instead of once
    per view and interval.

    The callback comes on the refresh nearest to when it is due, an interval after the previous
    one was due (or after startTimer), so each call keeps to within half a refresh of its time
    and the calls keep to the interval on average. It runs only while its component is in a
    window: a view that is on no screen is not polled.

    Message thread only. Derive from it after the component it serves (it attaches to that
    component when it is built), or hold it as a member. */
class DisplayTimer
{
public:
    explicit DisplayTimer (juce::Component& owner)
        // JUCE 7 hands the callback no refresh time, so the clock stands in for it.
        : vblank (&owner, [this] { refreshAt (juce::Time::getMillisecondCounterHiRes()); })
    {
    }

    virtual ~DisplayTimer() = default;

    virtual void timerCallback() = 0;

    void startTimer (int intervalMs) noexcept
    {
        interval = juce::jmax (1, intervalMs);
        nextDueMs = juce::Time::getMillisecondCounterHiRes() + interval;
    }

    void stopTimer() noexcept                  { interval = 0; }
    bool isTimerRunning() const noexcept       { return interval > 0; }
    int getTimerInterval() const noexcept      { return interval; }

    /** One display refresh at time nowMs (milliseconds on the high-resolution counter). */
    void refreshAt (double nowMs)
    {
        // The refresh nearest to when the call is due runs it (the display's period rarely
        // divides the interval), and the next call is due an interval after the last was due:
        // a 50 ms poll on a 30 Hz refresh runs one and two refreshes apart by turns, twenty
        // times a second. Just under half a refresh early, so that jitter never tips a tie.
        constexpr double earlyMs = 450.0 / DisplayRefreshCap::maxHz;

        if (interval <= 0 || nowMs < nextDueMs - earlyMs)
            return;

        // A poll that fell behind (its window was hidden, the thread was busy) starts afresh
        // rather than catching up.
        nextDueMs = nowMs - nextDueMs > interval ? nowMs + interval : nextDueMs + interval;
        const IdleRefreshRate::Refreshing onRefresh;
        timerCallback();
    }

private:
    int interval = 0;
    double nextDueMs = 0.0;
    juce::VBlankAttachment vblank;

    JUCE_DECLARE_NON_COPYABLE (DisplayTimer)
};

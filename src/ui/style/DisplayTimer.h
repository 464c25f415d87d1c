#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A view's poll, called on the display refresh that its window runs anyway rather than on a
    clock of its own: the interface of juce::Timer (startTimer, stopTimer, timerCallback), but
    a window full of polling views wakes the message thread once per refresh instead of once
    per view and interval.

    The callback comes on the first refresh at least the interval after the previous one (or
    after startTimer), so an interval is kept to within one refresh. It runs only while its
    component is in a window: a view that is on no screen is not polled.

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
        lastCallMs = juce::Time::getMillisecondCounterHiRes();
    }

    void stopTimer() noexcept                  { interval = 0; }
    bool isTimerRunning() const noexcept       { return interval > 0; }
    int getTimerInterval() const noexcept      { return interval; }

    /** One display refresh at time nowMs (milliseconds on the high-resolution counter). */
    void refreshAt (double nowMs)
    {
        // A refresh a little early (the display's period rarely divides the interval) counts, so
        // that a 50 ms poll on a 60 Hz display runs every third refresh rather than every fourth.
        constexpr double earlyMs = 4.0;

        if (interval <= 0 || nowMs - lastCallMs < (double) interval - earlyMs)
            return;

        lastCallMs = nowMs;
        timerCallback();
    }

private:
    int interval = 0;
    double lastCallMs = 0.0;
    juce::VBlankAttachment vblank;

    JUCE_DECLARE_NON_COPYABLE (DisplayTimer)
};

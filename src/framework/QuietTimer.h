#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

/** A timer whose callbacks run on the message thread, as juce::Timer's do, that leaves a
    process asleep while none is due.

    Once any juce::Timer has started, JUCE 7's timer thread wakes at least ten times a second
    for the life of the process, whether a timer is due or not. A plug-in instance that a host
    keeps open without its editor would pay that for nothing, so the processor side uses these
    instead: they share one thread of their own, "Quiet Timers", that sleeps until the earliest
    time one of them is due (not at all while none runs) and then posts that timer's callback
    to the message thread. The thread is made when a timer first starts.

    The interface is juce::Timer's: a timer calls back every interval until stopped; starting
    a running timer again counts its interval from then. While a callback is on its way to a
    busy message thread no second one is posted, and the next interval counts from the call.

    Threads: startTimer() and stopTimer() may be called on any thread; a callback stopped or
    destroyed before it runs never runs. timerCallback() runs on the message thread. As with
    juce::Timer, destroy a timer on the message thread, or make sure otherwise that none of
    its callbacks runs meanwhile.

    Storage: one pointer besides the vtable; what the schedule keeps of a timer is made when it
    first starts, so the many objects that could run a timer and never do cost no more. */
class QuietTimer
{
public:
    QuietTimer() noexcept = default;
    virtual ~QuietTimer();

    /** Message thread. */
    virtual void timerCallback() = 0;

    /** Starts (or restarts) the timer: a callback after intervalMs (at least 1), and every
        intervalMs from each callback on. Any thread. */
    void startTimer (int intervalMs);

    /** No further callback, including one already posted. Any thread. */
    void stopTimer();

    bool isTimerRunning() const;

    /** The interval while running, else 0. */
    int getTimerInterval() const;

    /** Calls fn once on the message thread after delayMs. Any thread. */
    static void callAfterDelay (int delayMs, std::function<void()> fn);

    /** Whether the shared thread is waiting for a due time now (true) or forever (false): for
        tests and measurements. */
    static bool isAnyTimerDue();

    struct Slot;

private:
    std::shared_ptr<Slot> slot;

    JUCE_DECLARE_NON_COPYABLE (QuietTimer)
};

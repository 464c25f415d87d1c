#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace lumenara::test
{
    /** Dispatches the message thread's pending messages for about ms milliseconds. The test
        thread is the message thread. */
    void pumpMessages (int ms = 50);

    /** Pumps until the condition holds or the timeout passes; returns the condition. The
        default timeout is generous because it only matters when a test fails: on a machine
        shared by many test programs a view's timer-driven refresh can lag by seconds. */
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 10000);

    /** Leaves room for at least `slots` more messages in JUCE's message queue, so that a test
        which counts the allocations of a block on another thread counts only its own: on Linux
        the queue is an array that grows when a post finds it full, and while the message thread
        runs nothing (as in a test that keeps it out) it fills at a pace set by the clock (the
        timer thread posts again every 300 ms while unanswered). The room stays until the
        message thread next runs. Does nothing where allocations cannot be counted. */
    void makeRoomInMessageQueue (int slots);
}

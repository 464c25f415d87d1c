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
}

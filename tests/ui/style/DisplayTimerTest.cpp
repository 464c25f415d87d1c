#include "ui/style/DisplayTimer.h"

#include <gtest/gtest.h>

namespace displayTimerTest
{
namespace
{
    struct CountingPoll : juce::Component, DisplayTimer
    {
        CountingPoll() : DisplayTimer (static_cast<juce::Component&> (*this)) {}
        void timerCallback() override { ++calls; }
        int calls = 0;
    };

    /** Runs refreshes at the capped display rate for the given span; returns the calls. */
    int callsOver (CountingPoll& poll, double startMs, double spanMs)
    {
        const auto period = 1000.0 / DisplayRefreshCap::maxHz;
        for (double t = startMs + period; t <= startMs + spanMs + 0.5; t += period)
            poll.refreshAt (t);
        return poll.calls;
    }
}

TEST (DisplayTimer, APollKeepsToItsIntervalOnAverageWhateverTheRefreshPeriod)
{
    struct Case { int intervalMs; int expectedPerSecond; };
    const Case cases[] = { { 50, 20 }, { 66, 15 }, { 100, 10 }, { 250, 4 }, { 1000, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.intervalMs);
        CountingPoll poll;
        poll.startTimer (c.intervalMs);
        const auto start = juce::Time::getMillisecondCounterHiRes();

        EXPECT_NEAR (callsOver (poll, start, 10000.0), 10 * c.expectedPerSecond, 1);
    }

    // Asking more often than the display refreshes gets every refresh, no more.
    CountingPoll fast;
    fast.startTimer (10);
    EXPECT_NEAR (callsOver (fast, juce::Time::getMillisecondCounterHiRes(), 1000.0), DisplayRefreshCap::maxHz, 1);
}

TEST (DisplayTimer, APollThatFellBehindStartsAfreshAndAStoppedOneStaysQuiet)
{
    CountingPoll poll;
    poll.startTimer (50);
    const auto start = juce::Time::getMillisecondCounterHiRes();

    // Five seconds without a refresh (a hidden window): one call, not a hundred to catch up.
    poll.refreshAt (start + 5000.0);
    poll.refreshAt (start + 5001.0);
    EXPECT_EQ (poll.calls, 1);
    EXPECT_EQ (callsOver (poll, start + 5000.0, 1000.0), 1 + 20);

    poll.stopTimer();
    EXPECT_EQ (callsOver (poll, start + 6000.0, 1000.0), 21);
}
}

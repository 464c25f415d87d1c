// The processor side's timers: callbacks on the message thread when due, none once stopped
// (even one already on its way), no pile of them for a busy message thread, and a shared
// thread that sleeps without waking while nothing is due; a delayed call that never ran is
// freed when JUCE shuts down.

#include "framework/QuietTimer.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace quietTimerTest
{
using namespace lumenara::test;

namespace
{
    struct Counter : QuietTimer
    {
        void timerCallback() override
        {
            onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
            if (++calls == 1)
                firstCallMs = juce::Time::getMillisecondCounterHiRes();
            if (calls == stopAfter)
                stopTimer();
        }

        int calls = 0, stopAfter = -1;
        bool onMessageThread = true;
        double firstCallMs = 0.0;
    };

    void dispatchPending()
    {
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
    }

    /** The times the shared thread has slept and woken since it started (Linux). */
    juce::int64 wakeupsOfTheSharedThread()
    {
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        {
            if (task.getChildFile ("comm").loadFileAsString().trim() != "Quiet Timers")
                continue;

            juce::int64 switches = 0;
            for (const auto& line : juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString()))
                if (line.contains ("ctxt_switches"))
                    switches += line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
            return switches;
        }

        return -1;
    }
}

TEST (QuietTimer, CallsBackOnTheMessageThreadEveryIntervalUntilStopped)
{
    Counter timer;
    timer.stopAfter = 4;
    EXPECT_FALSE (timer.isTimerRunning());

    const auto started = juce::Time::getMillisecondCounterHiRes();
    timer.startTimer (30);
    EXPECT_TRUE (timer.isTimerRunning());
    EXPECT_EQ (timer.getTimerInterval(), 30);

    ASSERT_TRUE (pumpUntil ([&] { return timer.calls == 4; }, 10000));
    EXPECT_TRUE (timer.onMessageThread);
    EXPECT_GE (timer.firstCallMs - started, 29.0) << "called before it was due";
    EXPECT_FALSE (timer.isTimerRunning());
    EXPECT_EQ (timer.getTimerInterval(), 0);

    pumpMessages (150);
    EXPECT_EQ (timer.calls, 4);
}

TEST (QuietTimer, ACallbackAlreadyOnItsWayNeverRunsOnceStoppedDestroyedOrRestarted)
{
    enum Change { stop, destroy, restartLonger };

    for (auto change : { stop, destroy, restartLonger })
    {
        SCOPED_TRACE (change);
        auto timer = std::make_unique<Counter>();
        int calls = 0;
        timer->stopAfter = 1;

        // Due at once, while the message thread is busy: the callback waits in its queue.
        timer->startTimer (1);
        juce::Thread::sleep (80);

        switch (change)
        {
            case stop:          timer->stopTimer(); break;
            case destroy:       timer.reset(); break;
            case restartLonger: timer->startTimer (5000); break;
        }

        pumpMessages (150);
        if (timer != nullptr)
            calls = timer->calls;
        EXPECT_EQ (calls, 0);
    }
}

TEST (QuietTimer, ABusyMessageThreadGetsOneCallbackNotAPile)
{
    Counter timer;
    timer.startTimer (20);

    // Ten intervals pass with nobody dispatching: what waits is one call, and the next
    // interval counts from it.
    juce::Thread::sleep (250);
    dispatchPending();
    EXPECT_EQ (timer.calls, 1);

    timer.stopTimer();
}

TEST (QuietTimer, ADelayedCallRunsOnceAndTheSharedThreadThenSleepsWithoutWaking)
{
    int calls = 0;
    QuietTimer::callAfterDelay (20, [&calls] { ++calls; });
    EXPECT_TRUE (QuietTimer::isAnyTimerDue());

    ASSERT_TRUE (pumpUntil ([&] { return calls == 1; }, 10000));
    pumpMessages (100);
    EXPECT_EQ (calls, 1);
    EXPECT_FALSE (QuietTimer::isAnyTimerDue());

    // Nothing due: the thread waits for the next start, not for a tick.
    const auto before = wakeupsOfTheSharedThread();
    ASSERT_GE (before, 0) << "no thread named \"Quiet Timers\"";
    juce::Thread::sleep (600);
    EXPECT_EQ (wakeupsOfTheSharedThread(), before);

    // And a start wakes it at once.
    Counter timer;
    timer.stopAfter = 1;
    timer.startTimer (10);
    ASSERT_TRUE (pumpUntil ([&] { return timer.calls == 1; }, 10000));
}
TEST (QuietTimer, ADelayedCallStillWaitingWhenJuceShutsDownIsFreed)
{
    // Shutting JUCE down ends the process's other tests: it runs in a child process.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    EXPECT_EXIT ({
        auto held = std::make_shared<int> (0);
        const std::weak_ptr<int> watch = held;
        QuietTimer::callAfterDelay (60 * 60 * 1000, [held = std::move (held)] { ++*held; });

        juce::DeletedAtShutdown::deleteAll();
        std::_Exit (watch.expired() ? 0 : 1);
    }, ::testing::ExitedWithCode (0), "");
}
} // namespace quietTimerTest

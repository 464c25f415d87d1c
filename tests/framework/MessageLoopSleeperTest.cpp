// The plug-in's own message loop, as JUCE runs it inside a plug-in on Linux (ask for ready
// events without waiting, else sleep a millisecond), on a thread of its own: with the sleeper
// it turns only when an event comes, every posted message still arrives at once, and a host
// that drives the events itself is never held up.

#include "framework/MessageLoopSleeper.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace messageLoopSleeperTest
{
/** The loop of JUCE's plug-in message thread, counting its turns. */
class PluginLoop : public juce::Thread
{
public:
    PluginLoop() : juce::Thread ("Plugin Message Loop") {}

    void run() override
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        running = true;

        while (! threadShouldExit())
        {
            ++turns;
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        }
    }

    std::atomic<int> turns { 0 };
    std::atomic<bool> running { false };
};

class MessageLoopSleeperTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        loop.stopThread (5000);
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }

    /** Runs the plug-in's loop until it has settled, then counts its turns over a span. */
    int turnsWhileIdle (int ms)
    {
        if (! loop.isThreadRunning())
            loop.startThread();

        while (! loop.running)
            juce::Thread::sleep (1);

        juce::Thread::sleep (200);
        const auto before = loop.turns.load();
        juce::Thread::sleep (ms);
        return loop.turns.load() - before;
    }

    /** How long a message posted now takes to run on the loop. */
    static double deliveryMs()
    {
        juce::WaitableEvent delivered;
        const auto posted = juce::Time::getMillisecondCounterHiRes();
        juce::MessageManager::callAsync ([&delivered] { delivered.signal(); });
        EXPECT_TRUE (delivered.wait (10000));
        return juce::Time::getMillisecondCounterHiRes() - posted;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    PluginLoop loop;
};

TEST_F (MessageLoopSleeperTest, AnIdleLoopSleepsAndEveryMessageStillArrivesAtOnce)
{
    // Without it the loop turns hundreds of times a second (a loaded machine stretches the
    // millisecond it sleeps).
    EXPECT_GT (turnsWhileIdle (500), 40);
    loop.stopThread (5000);

    // A bound far longer than the wait for any message shows that messages wake the loop.
    MessageLoopSleeper sleeper (2000);
    EXPECT_LT (turnsWhileIdle (500), 20);
    EXPECT_TRUE (sleeper.isServing());

    for (int i = 0; i < 5; ++i)
        EXPECT_LT (deliveryMs(), 1000.0);

    // Timers reach it the same way: ten ticks of a 20 ms timer come long before the 20 s
    // that they would take were the loop woken only by its bound (a tick each time).
    struct Ticker : juce::Timer
    {
        void timerCallback() override { ++ticks; }
        std::atomic<int> ticks { 0 };
    } ticker;
    juce::MessageManager::callAsync ([&ticker] { ticker.startTimer (20); });
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 10000;
    while (ticker.ticks.load() < 10 && juce::Time::getMillisecondCounter() < giveUpAt)
        juce::Thread::sleep (5);
    juce::MessageManager::callAsync ([&ticker] { ticker.stopTimer(); });
    EXPECT_GE (ticker.ticks.load(), 10);
    EXPECT_LT (deliveryMs(), 1000.0);
}

TEST_F (MessageLoopSleeperTest, AHostThatDrivesTheEventsIsNeverHeldAndTheLoopSleepsAgainAfterwards)
{
    MessageLoopSleeper sleeper (2000);
    turnsWhileIdle (100);
    ASSERT_TRUE (sleeper.isServing());

    // A host takes the events over on a thread of its own, as while a plug-in's window is open,
    // and dispatches until nothing is pending: it must come back at once.
    loop.stopThread (5000);
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    const auto started = juce::Time::getMillisecondCounterHiRes();
    int dispatched = 0;
    while (juce::dispatchNextMessageOnSystemQueue (true) && dispatched < 1000)
        ++dispatched;

    EXPECT_LT (dispatched, 1000) << "the host's loop never found the events done";
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 1000.0);
    EXPECT_FALSE (sleeper.isServing());

    // Handed back to the plug-in's loop, it sleeps there again.
    sleeper.resume();
    EXPECT_LT (turnsWhileIdle (500), 20);
    EXPECT_TRUE (sleeper.isServing());
}

TEST_F (MessageLoopSleeperTest, AnUnboundedWaitEndsAtOnceWhenTheSleeperGoesOrTheLoopIsAskedToStop)
{
    // Idle, the loop does not turn at all: no bound wakes it.
    auto sleeper = std::make_unique<MessageLoopSleeper>();
    EXPECT_LE (turnsWhileIdle (1000), 1);
    ASSERT_TRUE (sleeper->isServing());

    sleeper.reset();
    EXPECT_GT (turnsWhileIdle (300), 20) << "the loop still waits on a sleeper that is gone";

    // A host unloading the plug-in stops the loop's thread while it waits.
    sleeper = std::make_unique<MessageLoopSleeper>();
    EXPECT_LE (turnsWhileIdle (500), 1);
    const auto asked = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (loop.stopThread (4000)) << "the loop had to be killed";
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - asked, 1000.0);
}
} // namespace messageLoopSleeperTest

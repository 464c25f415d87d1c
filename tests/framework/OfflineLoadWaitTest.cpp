// A host rendering offline (an export) hears what the instance is loading: the block waits
// for it, within a bound that is logged when reached; in real time a block never waits.

#include "FrameworkTestProcessors.h"

#include <gtest/gtest.h>

#include <thread>

namespace offlineLoadWaitTest
{
    using namespace lumenara::test;

    struct LogLines : juce::Logger
    {
        LogLines()           { juce::Logger::setCurrentLogger (this); }
        ~LogLines() override { juce::Logger::setCurrentLogger (nullptr); }

        void logMessage (const juce::String& line) override
        {
            const juce::ScopedLock sl (lock);
            lines.add (line);
        }

        bool contains (const juce::String& text) const
        {
            const juce::ScopedLock sl (lock);
            for (const auto& l : lines)
                if (l.contains (text))
                    return true;
            return false;
        }

        juce::CriticalSection lock;
        juce::StringArray lines;
    };

    struct HostBlock
    {
        float lastSample = 0.0f;
        juce::uint32 ms = 0;
    };

    /** One block of 1.0 on a thread of its own holding the callback lock, as a host's audio
        thread runs it, while this (the message) thread goes on dispatching messages. */
    HostBlock runHostBlock (InternalPlugin& p)
    {
        HostBlock result;
        std::atomic<bool> done { false };

        std::thread audio ([&]
        {
            auto buffer = constantBuffer (2, 441, 1.0f);
            juce::MidiBuffer midi;
            const auto start = juce::Time::getMillisecondCounter();
            {
                const juce::ScopedLock sl (p.getCallbackLock());
                p.processBlock (buffer, midi);
            }
            result.ms = juce::Time::getMillisecondCounter() - start;
            result.lastSample = buffer.getSample (0, 440);
            done = true;
        });

        while (! done)
            pumpMessages (2);

        audio.join();
        return result;
    }

    juce::MemoryBlock someState()
    {
        ScaleProcessor source;
        source.sceneValue = 5;
        juce::MemoryBlock state;
        source.getStateInformation (state);
        return state;
    }

    void startMaster (ScaleProcessor& p, bool offline)
    {
        p.setAsMasterProcessor (true);
        p.loadRequested = true;   // no default preset
        p.setNonRealtime (offline);
        p.prepareToPlay (44100.0, 441);
        ASSERT_TRUE (waitUntilLoaded (p));
        runBlocks (p, 50);   // the stages have faded in: the output is the halved input
    }

TEST (OfflineLoadWait, OfflineABlockPlaysTheStateBeingLoadedInRealTimeItNeverWaits)
{
    const auto state = someState();

    for (const auto offline : { true, false })
    {
        ScaleProcessor p;
        startMaster (p, offline);
        p.sceneLoadDelayMs = 300;
        p.setStateInformation (state.getData(), (int) state.getSize());
        ASSERT_TRUE (p.isLoading());

        const auto block = runHostBlock (p);

        if (offline)
        {
            // Processed (halved) after the load, not the dry input of a load in progress.
            EXPECT_FLOAT_EQ (block.lastSample, 0.5f);
            EXPECT_EQ (p.sceneValue, 5);
            EXPECT_GE (block.ms, 200u);
        }
        else
        {
            EXPECT_NEAR (block.lastSample, 1.0f, 0.01f);   // faded to the dry input
            EXPECT_LT (block.ms, 200u);
        }

        ASSERT_TRUE (waitUntilLoaded (p));
    }
}

TEST (OfflineLoadWait, TheWaitIsBoundedLoggedAndNotRepeatedForTheSameLoads)
{
    const auto state = someState();
    LogLines log;

    ScaleProcessor p;
    startMaster (p, true);
    p.setOfflineLoadWait (200);

    {
        // The load cannot start while this thread holds its lock.
        const juce::ScopedLock stalled (p.loadSaveLock);
        p.setStateInformation (state.getData(), (int) state.getSize());

        const auto first = runHostBlock (p);
        EXPECT_GE (first.ms, 190u);
        EXPECT_LT (first.ms, 5000u);
        EXPECT_TRUE (log.contains ("still loading after 200 ms")) << log.lines.joinIntoString ("\n");

        // The next blocks play on: the same loads are not waited for twice.
        EXPECT_LT (runHostBlock (p).ms, 150u);
    }

    ASSERT_TRUE (waitUntilLoaded (p));
    runBlocks (p, 50);

    // Once everything has arrived, a new load is waited for again.
    p.setOfflineLoadWait (30000);
    p.sceneLoadDelayMs = 100;
    p.setStateInformation (state.getData(), (int) state.getSize());
    const auto again = runHostBlock (p);
    EXPECT_FLOAT_EQ (again.lastSample, 0.5f) << again.ms << " ms";
}

} // namespace offlineLoadWaitTest

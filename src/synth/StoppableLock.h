#pragma once

#include <juce_core/juce_core.h>

/** Takes a lock on a worker thread the way a scoped lock does, but gives up as soon as that
    thread is asked to stop: a worker waiting behind a long import or scene load must still end
    within its owner's bound when the owner goes away. Check isLocked() before going on. */
class StoppableLock
{
public:
    explicit StoppableLock (juce::CriticalSection& lockToTake, int pollMs = 10)
        : lock (lockToTake)
    {
        while (! (held = lock.tryEnter()))
        {
            if (juce::Thread::currentThreadShouldExit())
                return;

            juce::Thread::sleep (pollMs);
        }
    }

    ~StoppableLock()
    {
        if (held)
            lock.exit();
    }

    bool isLocked() const noexcept    { return held; }

private:
    juce::CriticalSection& lock;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (StoppableLock)
};

#pragma once

#include <juce_core/juce_core.h>

/** Stops a worker thread within a time bound without ever killing it.

    JUCE 7's Thread::stopThread (timeout) kills a thread that outlives the timeout, which
    leaves any lock it holds locked forever. Here the thread is asked to exit and waited for;
    when it is still running after the bound it is left running (still asked to exit) and the
    answer is false, so the caller can try again later or wait for good before destroying it. */
namespace BoundedThreadStop
{
    /** Asks the thread to exit and waits up to timeoutMs (negative: without limit).
        Returns true when the thread is no longer running. */
    bool stop (juce::Thread& thread, int timeoutMs);

    /** For destructors: waits in steps of stepMs, logging once per step that the thread is
        slow, until it has exited. Never kills it. */
    void stopForDestruction (juce::Thread& thread, int stepMs = 1000);
}

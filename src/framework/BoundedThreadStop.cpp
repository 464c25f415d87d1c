/*
 * Both functions rest on one signal-and-wait step, which the destructor form repeats until the
 * thread has ended.
 */
#include "BoundedThreadStop.h"

namespace BoundedThreadStop
{

bool stop (juce::Thread& thread, int timeoutMs)
{
    if (! thread.isThreadRunning())
        return true;

    thread.signalThreadShouldExit();
    // Wakes a thread blocked in wait(), so it can check the exit flag at once.
    thread.notify();
    return thread.waitForThreadToExit (timeoutMs);
}

void stopForDestruction (juce::Thread& thread, int stepMs)
{
    while (! stop (thread, stepMs))
        juce::Logger::writeToLog ("Waiting for thread \"" + thread.getThreadName() + "\" to finish its task");
}

} // namespace BoundedThreadStop

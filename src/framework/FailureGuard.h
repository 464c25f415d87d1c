#pragma once

#include <juce_core/juce_core.h>

#include <exception>
#include <new>

/** Runs a worker thread's job so that whatever escapes it (memory that ran out while a file
    was read, above all) ends the job with a result that says so, instead of ending the thread
    silently: JUCE's threads swallow exceptions, and a job that never reports its end keeps
    whoever waits for it waiting. what names the job for the message. */
struct FailureGuard
{
    template <typename Job>
    static juce::Result run (const juce::String& what, Job&& job)
    {
        try
        {
            return job();
        }
        catch (const std::bad_alloc&)
        {
            return juce::Result::fail (what + ": there is not enough memory for it");
        }
        catch (const std::exception& e)
        {
            return juce::Result::fail (what + ": failed (" + juce::String (e.what()) + ")");
        }
        catch (...)
        {
            return juce::Result::fail (what + ": failed");
        }
    }
};

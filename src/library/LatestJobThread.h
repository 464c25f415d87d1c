#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <optional>

/** A worker thread that runs one job at a time where only the latest request counts: a new
    job cancels the one under way (which ends at its next check) and replaces any job still
    waiting. Nobody ever waits for a job to end in order to start the next one, so callers on
    the message thread are never held up by a slow job.

    The derived class does the work in perform(), checking isJobCancelled() between steps,
    and calls stopForDestruction() first thing in its own destructor, while its members still
    exist.

    Threads: submit, cancel and isWorking from any thread; perform on the worker. */
template <typename Job>
class LatestJobThread : private juce::Thread
{
public:
    explicit LatestJobThread (const juce::String& threadName) : juce::Thread (threadName) {}

    ~LatestJobThread() override
    {
        // The derived class must have stopped the worker: perform() is gone by now.
        jassert (! isThreadRunning());
    }

    /** Cancels the job under way and makes this the next one. */
    void submit (Job job)
    {
        bool launch = false;
        {
            const juce::ScopedLock sl (jobLock);
            pending = std::move (job);
            cancelled = true;
            launch = ! workerActive;
            workerActive = true;
        }

        if (launch)
        {
            // A worker that found nothing left to do is past its last use of the lock and only
            // returning: this waits for that, never for a job.
            waitForThreadToExit (-1);
            startThread();
        }
    }

    /** Cancels the job under way and drops the one waiting. */
    void cancel()
    {
        const juce::ScopedLock sl (jobLock);
        pending.reset();
        cancelled = true;
    }

    /** Whether a job runs or waits. */
    bool isWorking() const
    {
        const juce::ScopedLock sl (jobLock);
        return workerActive;
    }

    /** Waits up to timeoutMs for the worker to finish what it does (negative: no limit). */
    bool waitUntilIdle (int timeoutMs) const
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
        while (isWorking())
        {
            if (timeoutMs >= 0 && juce::Time::getMillisecondCounter() >= end)
                return false;
            juce::Thread::sleep (5);
        }
        return true;
    }

protected:
    /** Runs a job on the worker thread. */
    virtual void perform (Job& job) = 0;

    /** Whether the job under way should end now: a newer one came, it was cancelled, or the
        owner is going away. */
    bool isJobCancelled() const noexcept    { return cancelled.load() || threadShouldExit(); }

    /** Cancels everything and waits, however long the job takes to notice: never kills it. */
    void stopForDestruction()
    {
        cancel();
        signalThreadShouldExit();
        waitForThreadToExit (-1);
    }

private:
    void run() override
    {
        for (;;)
        {
            Job job;
            {
                const juce::ScopedLock sl (jobLock);

                if (! pending.has_value() || threadShouldExit())
                {
                    workerActive = false;
                    return;
                }

                job = std::move (*pending);
                pending.reset();
                cancelled = false;
            }

            perform (job);
        }
    }

    juce::CriticalSection jobLock;
    std::optional<Job> pending;
    bool workerActive = false;
    std::atomic<bool> cancelled { false };

    JUCE_DECLARE_NON_COPYABLE (LatestJobThread)
};

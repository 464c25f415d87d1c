#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

/** The one worker thread, "wave renderer", on which every wave generator of the process draws
    its tables. A thread per generator would cost its start and its stack sixteen times over
    for an instance's LFOs, although a render takes about a millisecond and happens only when
    a shape changes.

    Shared through juce::SharedResourcePointer: the first renderer starts the thread, the last
    one to go stops it. Jobs are queued from any thread and rendered one after another, in the
    order they were queued; a job queued again while it renders is rendered once more after it.

    Threads: add and remove from any thread except the worker itself; Job::renderQueued runs on
    the worker only. */
class WaveRenderQueue : private juce::Thread
{
public:
    /** Something that renders on the worker. */
    class Job
    {
    public:
        virtual ~Job() = default;

        /** Does the job's pending work; runs on the worker. */
        virtual void renderQueued() = 0;
    };

    WaveRenderQueue();
    ~WaveRenderQueue() override;

    /** Queues a job unless it is queued already (a job that is rendering is queued again). */
    void add (Job&);

    /** Takes a job out of the queue and returns once the worker no longer renders it. The job
        should make its render give up first (it checks between samples), so this is quick. */
    void remove (Job&);

    /** Whether any job of the process is queued or rendering: a table asked for is not drawn
        yet. Offline renders wait for this, so they never play the silence a generator reads
        before its first table arrives. Any thread. */
    static bool hasUnfinishedJobs() noexcept  { return unfinishedJobs.load() > 0; }

private:
    void run() override;
    void countUnfinished();   // call with lock held

    static inline std::atomic<int> unfinishedJobs { 0 };

    std::mutex lock;
    std::condition_variable jobFinished;
    std::deque<Job*> queue;    // guarded by lock
    Job* current = nullptr;    // guarded by lock: the job rendering now

    JUCE_DECLARE_NON_COPYABLE (WaveRenderQueue)
};

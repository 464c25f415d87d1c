#include "WaveRenderQueue.h"

#include "framework/BoundedThreadStop.h"

#include <algorithm>

WaveRenderQueue::WaveRenderQueue()
    : juce::Thread ("wave renderer")
{
    startThread();
}

WaveRenderQueue::~WaveRenderQueue()
{
    // Every job has removed itself before the last holder lets go, so the worker is idle.
    BoundedThreadStop::stopForDestruction (*this);
}

void WaveRenderQueue::add (Job& job)
{
    {
        const std::lock_guard<std::mutex> sl (lock);

        if (std::find (queue.begin(), queue.end(), &job) != queue.end())
            return;

        queue.push_back (&job);
        countUnfinished();
    }

    notify();
}

void WaveRenderQueue::remove (Job& job)
{
    std::unique_lock<std::mutex> sl (lock);
    queue.erase (std::remove (queue.begin(), queue.end(), &job), queue.end());
    countUnfinished();
    jobFinished.wait (sl, [this, &job] { return current != &job; });
}

void WaveRenderQueue::run()
{
    while (! threadShouldExit())
    {
        {
            const std::lock_guard<std::mutex> sl (lock);

            if (! queue.empty())
            {
                current = queue.front();
                queue.pop_front();
            }
        }

        if (current == nullptr)
        {
            // A notify that came before this wait leaves the event set: no job is missed.
            wait (-1);
            continue;
        }

        // Only this thread writes current, so reading it here needs no lock; remove() keeps the
        // job alive until current is cleared below.
        current->renderQueued();

        {
            const std::lock_guard<std::mutex> sl (lock);
            current = nullptr;
            countUnfinished();
        }

        jobFinished.notify_all();
    }
}

void WaveRenderQueue::countUnfinished()
{
    unfinishedJobs = (int) queue.size() + (current != nullptr ? 1 : 0);
}

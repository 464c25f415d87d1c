#include "QuietTimer.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    /** Guards every timer's slot and the schedule. Never destroyed: a timer may be stopped
        during static destruction, after the schedule's thread has gone. */
    std::mutex& scheduleLock()
    {
        static auto* lock = new std::mutex();
        return *lock;
    }
}

struct QuietTimer::Slot
{
    explicit Slot (QuietTimer* t) noexcept : owner (t) {}

    QuietTimer* owner;                  // cleared as the timer is destroyed
    int intervalMs = 0;                 // 0 while stopped
    bool queued = false, onItsWay = false;
    std::multimap<Clock::time_point, std::shared_ptr<Slot>>::iterator place;
};

namespace
{
    using SlotPtr = std::shared_ptr<QuietTimer::Slot>;

    /** The one thread that waits for the timers' due times. Made with the first timer that
        starts; deleted with JUCE's other objects at shutdown. Everything below runs under
        scheduleLock(). */
    class Schedule final : private juce::Thread,
                           private juce::DeletedAtShutdown
    {
    public:
        Schedule() : juce::Thread ("Quiet Timers") { startThread (juce::Thread::Priority::normal); }

        ~Schedule() override
        {
            std::vector<std::unique_ptr<QuietTimer>> neverCalled;
            {
                const std::lock_guard<std::mutex> sl (scheduleLock());
                ending = true;

                for (auto& [due, slot] : queue)
                    slot->queued = false;

                queue.clear();
                neverCalled = std::move (delayedCalls);

                if (instance == this)
                    instance = nullptr;
            }

            changed.notify_all();
            stopThread (-1);

            // With the schedule gone they can never be called (a call already posted finds its
            // timer destroyed and does nothing).
            neverCalled.clear();
        }

        static Schedule* get (bool create)
        {
            if (instance == nullptr && create)
                instance = new Schedule();

            return instance;
        }

        void add (const SlotPtr& slot, int delayMs)
        {
            remove (*slot);
            const auto due = Clock::now() + std::chrono::milliseconds (delayMs);
            slot->place = queue.emplace (due, slot);
            slot->queued = true;

            // Only an earlier first time changes how long the thread sleeps.
            if (slot->place == queue.begin())
                changed.notify_one();
        }

        void remove (QuietTimer::Slot& slot)
        {
            if (std::exchange (slot.queued, false))
                queue.erase (slot.place);
        }

        bool isEmpty() const noexcept { return queue.empty(); }

        /** A one-off call waiting for its time: kept until it runs, or deleted with the
            schedule when it never does (at shutdown). */
        void keep (std::unique_ptr<QuietTimer> delayedCall)
        {
            delayedCalls.push_back (std::move (delayedCall));
        }

        /** Hands back a one-off call that is about to run, for it to delete. */
        std::unique_ptr<QuietTimer> release (QuietTimer* delayedCall)
        {
            for (auto& call : delayedCalls)
            {
                if (call.get() == delayedCall)
                {
                    auto released = std::move (call);
                    call = std::move (delayedCalls.back());
                    delayedCalls.pop_back();
                    return released;
                }
            }

            return {};
        }

    private:
        void run() override
        {
            std::unique_lock<std::mutex> sl (scheduleLock());

            while (! ending)
            {
                if (queue.empty())
                {
                    changed.wait (sl);
                    continue;
                }

                const auto first = queue.begin()->first;

                if (Clock::now() < first)
                {
                    changed.wait_until (sl, first);
                    continue;
                }

                auto slot = queue.begin()->second;
                remove (*slot);

                if (slot->owner != nullptr && slot->intervalMs > 0 && ! slot->onItsWay)
                    post (slot);
            }
        }

        void post (const SlotPtr& slot)
        {
            slot->onItsWay = true;

            if (! juce::MessageManager::callAsync ([slot] { deliver (slot); }))
            {
                // No message loop to take it: the timer tries again an interval later.
                slot->onItsWay = false;
                add (slot, slot->intervalMs);
            }
        }

        /** Message thread. */
        static void deliver (const SlotPtr& slot)
        {
            QuietTimer* owner = nullptr;
            {
                const std::lock_guard<std::mutex> sl (scheduleLock());
                slot->onItsWay = false;

                // Stopped, restarted or destroyed since it was posted: a restart has queued
                // its own first call.
                if (slot->owner == nullptr || slot->intervalMs <= 0 || slot->queued)
                    return;

                if (auto* s = get (false))
                    s->add (slot, slot->intervalMs);

                owner = slot->owner;
            }

            owner->timerCallback();
        }

        static inline Schedule* instance = nullptr;

        std::multimap<Clock::time_point, SlotPtr> queue;
        std::vector<std::unique_ptr<QuietTimer>> delayedCalls;
        std::condition_variable changed;
        bool ending = false;
    };
}

QuietTimer::~QuietTimer()
{
    const std::lock_guard<std::mutex> sl (scheduleLock());
    if (slot == nullptr)
        return;

    if (auto* s = Schedule::get (false))
        s->remove (*slot);

    slot->owner = nullptr;
    slot->intervalMs = 0;
}

namespace
{
    /** Starts a timer, with scheduleLock() held. */
    Schedule& startLocked (SlotPtr& slot, QuietTimer* owner, int intervalMs)
    {
        if (slot == nullptr)
            slot = std::make_shared<QuietTimer::Slot> (owner);

        slot->intervalMs = juce::jmax (1, intervalMs);
        auto& schedule = *Schedule::get (true);
        schedule.add (slot, slot->intervalMs);
        return schedule;
    }
}

void QuietTimer::startTimer (int intervalMs)
{
    const std::lock_guard<std::mutex> sl (scheduleLock());
    startLocked (slot, this, intervalMs);
}

void QuietTimer::stopTimer()
{
    const std::lock_guard<std::mutex> sl (scheduleLock());
    if (slot == nullptr)
        return;

    slot->intervalMs = 0;
    if (auto* s = Schedule::get (false))
        s->remove (*slot);
}

bool QuietTimer::isTimerRunning() const
{
    const std::lock_guard<std::mutex> sl (scheduleLock());
    return slot != nullptr && slot->intervalMs > 0;
}

int QuietTimer::getTimerInterval() const
{
    const std::lock_guard<std::mutex> sl (scheduleLock());
    return slot != nullptr ? slot->intervalMs : 0;
}

bool QuietTimer::isAnyTimerDue()
{
    const std::lock_guard<std::mutex> sl (scheduleLock());
    auto* s = Schedule::get (false);
    return s != nullptr && ! s->isEmpty();
}

void QuietTimer::callAfterDelay (int delayMs, std::function<void()> fn)
{
    struct DelayedCall final : public QuietTimer
    {
        explicit DelayedCall (std::function<void()> f) : fn (std::move (f)) {}

        void timerCallback() override
        {
            std::unique_ptr<QuietTimer> self;
            {
                const std::lock_guard<std::mutex> sl (scheduleLock());
                if (auto* s = Schedule::get (false))
                    self = s->release (this);
            }

            auto call = std::move (fn);
            self.reset();
            call();
        }

        std::function<void()> fn;
    };

    // Started and kept under one lock, so that it cannot run before the schedule holds it.
    auto call = std::make_unique<DelayedCall> (std::move (fn));
    const std::lock_guard<std::mutex> sl (scheduleLock());
    startLocked (call->slot, call.get(), delayMs).keep (std::move (call));
}

#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

/** How many view feeds of any kind have views attached, in the whole process: what a block
    may leave out only while no view reads anything of it (an idle stretch, see IdleStretch)
    asks this one counter instead of every feed on the way. Any thread. */
struct ViewFeedsInUse
{
    static bool any() noexcept { return count().load (std::memory_order_acquire) > 0; }

    static std::atomic<int>& count() noexcept
    {
        static std::atomic<int> feeds { 0 };
        return feeds;
    }
};

/** What only views read of a processor (a meter's rings, a scope's queue, an analyser): made
    when the first view attaches, handed to the audio thread through an atomic pointer, and
    taken back and freed after the last view detaches. An instance nobody looks at holds none
    of it and its blocks spend no time feeding it.

    Threads: attach(), detach(), visit() and get() on any thread but the audio thread (views:
    the message thread), one at a time under the feed's own lock. The audio thread reaches the
    data only through a Use, for one block: it finds the data or null, and neither allocates,
    waits nor frees. A detach() frees the data at once unless a Use that may hold it is running
    (the audio thread is inside a block that found it); then it waits for that Use to end if it
    ends within a moment, and otherwise leaves the data to the next attach(), detach() or the
    feed's end. The owner makes sure no Use runs when the feed goes.

    Owner: the processor (or node) whose audio the data shows; the data belongs to the feed. */
template <typename Data>
class ViewFeed
{
public:
    using Maker = std::function<std::unique_ptr<Data>()>;

    /** makeData builds the data for the first view (on the attaching thread), ready for the
        audio thread to write. */
    explicit ViewFeed (Maker makeData) : make (std::move (makeData)) {}

    ~ViewFeed()
    {
        masterReference.clear();

        if (views > 0)
            ViewFeedsInUse::count().fetch_sub (1, std::memory_order_acq_rel);
    }

    //==========================================================================
    /** A view starts to read: the first one has the data made and handed to the audio thread.
        The data stays until the matching detach(). */
    Data& attach()
    {
        const std::lock_guard<std::mutex> sl (lock);
        freeRetiredIfDone();

        if (views++ == 0)
        {
            if (current == nullptr)
                current = retired != nullptr ? std::move (retired) : make();

            published.store (current.get(), std::memory_order_seq_cst);
            ViewFeedsInUse::count().fetch_add (1, std::memory_order_acq_rel);
        }

        return *current;
    }

    /** A view stops reading: after the last one the audio thread no longer finds the data, and
        it is freed. */
    void detach()
    {
        const std::lock_guard<std::mutex> sl (lock);
        jassert (views > 0);

        if (views == 0 || --views > 0)
            return;

        published.store (nullptr, std::memory_order_seq_cst);
        ViewFeedsInUse::count().fetch_sub (1, std::memory_order_acq_rel);

        // A Use that began before the store may hold the data until it ends; one that begins
        // after it finds null. Uses last a block's work at most, so a short wait mostly sees it end.
        const auto during = uses.load (std::memory_order_seq_cst);

        for (int spins = 0; (during & 1u) != 0 && spins < 1000 && uses.load (std::memory_order_acquire) == during; ++spins)
            std::this_thread::yield();

        if ((during & 1u) == 0 || uses.load (std::memory_order_acquire) != during)
        {
            current.reset();
            return;
        }

        retired = std::move (current);
        retiredDuring = during;
    }

    /** The data while a view is attached, else null. Not on the audio thread. */
    Data* get() const noexcept
    {
        return views > 0 ? current.get() : nullptr;
    }

    bool isAttached() const noexcept { return views > 0; }

    /** Whether the audio thread would find the data now: a quick test for a block that only
        decides something by it. The data itself only through a Use. Any thread. */
    bool isPublished() const noexcept { return published.load (std::memory_order_acquire) != nullptr; }

    /** fn (Data&) under the feed's lock, when the data exists: for an owner preparing it anew
        (no block runs meanwhile). Not on the audio thread. */
    template <typename Fn>
    void visit (Fn&& fn)
    {
        const std::lock_guard<std::mutex> sl (lock);
        freeRetiredIfDone();

        if (current != nullptr)
            fn (*current);
    }

    //==========================================================================
    /** The audio thread's hold on the data for one block: the data, or null while no view is
        attached. Wait-free. */
    class Use
    {
    public:
        explicit Use (ViewFeed& f) noexcept : feed (f)
        {
            feed.uses.fetch_add (1, std::memory_order_seq_cst);   // odd: a Use runs
            data = feed.published.load (std::memory_order_seq_cst);
        }

        ~Use()
        {
            feed.uses.fetch_add (1, std::memory_order_release);
        }

        Data* get() const noexcept          { return data; }
        Data* operator->() const noexcept   { return data; }
        explicit operator bool() const noexcept { return data != nullptr; }

    private:
        ViewFeed& feed;
        Data* data = nullptr;

        JUCE_DECLARE_NON_COPYABLE (Use)
    };

    //==========================================================================
    /** A view's attachment, detached when it goes (or when the feed went first, nothing). */
    class Attachment
    {
    public:
        Attachment() = default;
        explicit Attachment (ViewFeed& f) : feed (&f), data (&f.attach()) {}
        ~Attachment()                         { reset(); }

        Attachment (Attachment&& other) noexcept : feed (std::move (other.feed)), data (std::exchange (other.data, nullptr)) {}

        Attachment& operator= (Attachment&& other) noexcept
        {
            if (this != &other)
            {
                reset();
                feed = std::move (other.feed);
                data = std::exchange (other.data, nullptr);
            }

            return *this;
        }

        void reset()
        {
            if (auto* f = feed.get())
                f->detach();

            feed = nullptr;
            data = nullptr;
        }

        /** The data, or null when not attached. */
        Data* get() const noexcept          { return feed != nullptr ? data : nullptr; }
        Data* operator->() const noexcept   { return get(); }

    private:
        juce::WeakReference<ViewFeed> feed;
        Data* data = nullptr;

        JUCE_DECLARE_NON_COPYABLE (Attachment)
    };

private:
    void freeRetiredIfDone()
    {
        if (retired != nullptr && uses.load (std::memory_order_acquire) != retiredDuring)
            retired.reset();
    }

    Maker make;
    std::mutex lock;
    int views = 0;
    std::unique_ptr<Data> current;              // the data while views are attached
    std::atomic<Data*> published { nullptr };   // what a Use finds
    std::atomic<std::uint32_t> uses { 0 };      // moved on by one at each start and end of a Use
    std::unique_ptr<Data> retired;              // detached while a Use may still hold it
    std::uint32_t retiredDuring = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ViewFeed)
    JUCE_DECLARE_NON_COPYABLE (ViewFeed)
};

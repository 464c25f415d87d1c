// The data only views read: made for the first view, handed to the audio thread, freed after
// the last view, and never freed while the audio thread is inside a block that found it.

#include "framework/ViewFeed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace viewFeedTest
{
struct Counts
{
    std::atomic<int> made { 0 }, freed { 0 }, freedInUse { 0 };
};

/** Counts its making and freeing, and whether it was freed while a block used it. */
struct Data
{
    explicit Data (Counts& c) : counts (c) { ++counts.made; }

    ~Data()
    {
        if (users.load() != 0)
            ++counts.freedInUse;
        ++counts.freed;
    }

    Counts& counts;
    std::atomic<int> users { 0 };
    int written = 0;
};

TEST (ViewFeed, TheDataLivesFromTheFirstViewToTheLast)
{
    Counts counts;
    auto feed = std::make_unique<ViewFeed<Data>> ([&counts] { return std::make_unique<Data> (counts); });

    const auto blockFinds = [&feed]
    {
        const ViewFeed<Data>::Use use (*feed);
        if (use)
            ++use->written;
        return use.get();
    };

    EXPECT_EQ (blockFinds(), nullptr) << "nothing is made before a view asks";
    EXPECT_EQ (counts.made, 0);

    {
        const ViewFeed<Data>::Attachment first (*feed);
        const ViewFeed<Data>::Attachment second (*feed);
        EXPECT_EQ (first.get(), second.get()) << "every view reads the same data";
        EXPECT_EQ (blockFinds(), first.get());
        EXPECT_EQ (first->written, 1);
        EXPECT_EQ (counts.made, 1);
    }

    EXPECT_EQ (counts.freed, 1) << "freed with the last view";
    EXPECT_EQ (blockFinds(), nullptr);
    EXPECT_EQ (feed->get(), nullptr);

    // A view that outlives the feed detaches from nothing.
    ViewFeed<Data>::Attachment late (*feed);
    feed.reset();
    EXPECT_EQ (late.get(), nullptr);
    late.reset();
    EXPECT_EQ (counts.made, 2);
    EXPECT_EQ (counts.freed, 2);
}

TEST (ViewFeed, ViewsComingAndGoingNeverFreeTheDataUnderABlock)
{
    Counts counts;
    ViewFeed<Data> feed ([&counts] { return std::make_unique<Data> (counts); });
    std::atomic<bool> stop { false };
    std::atomic<int> blocksThatFoundData { 0 };

    // The audio thread: blocks that each hold the data for a while when they find it.
    std::thread audio ([&]
    {
        while (! stop.load())
        {
            const ViewFeed<Data>::Use use (feed);

            if (use)
            {
                ++use->users;
                for (int i = 0; i < 200; ++i)
                    use->written += i;
                --use->users;
                ++blocksThatFoundData;
            }
        }
    });

    for (int round = 0; round < 3000 || (blocksThatFoundData.load() < 100 && round < 200000); ++round)
    {
        const ViewFeed<Data>::Attachment view (feed);
        std::this_thread::yield();
    }

    stop = true;
    audio.join();

    EXPECT_EQ (counts.freedInUse, 0);
    EXPECT_GT (blocksThatFoundData.load(), 0);
    EXPECT_LE (counts.made - counts.freed, 1) << "at most one set waits for a block to end";
}

} // namespace viewFeedTest

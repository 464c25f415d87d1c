/*
 * Writes runs of consecutive numbers into a LockFreeQueue and checks which of them come back, in
 * what order and from which slots. Because the values count upwards, a lost, repeated or misplaced
 * one is visible at once. Most tests use one thread and move the read and write positions by
 * filling and draining the queue; the last runs a writer thread against a reader. The queue drops
 * values when it is full, so several tests fix which end of a block is lost.
 */
#include "dsp/LockFreeQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

namespace lockFreeQueueTest
{
namespace
{
    std::vector<float> counting (int first, int count)
    {
        std::vector<float> values ((size_t) count);
        std::iota (values.begin(), values.end(), (float) first);
        return values;
    }

    // Asks for exactly what is ready, so it also empties the queue. Some tests call it only for
    // that, to move the read position on.
    std::vector<float> readAll (LockFreeQueue& queue)
    {
        std::vector<float> values ((size_t) queue.getNumReady());
        queue.readFrom (values.data(), (int) values.size());
        return values;
    }
}

TEST (LockFreeQueue, QueueOfThousandHoldsNineHundredNinetyNine)
{
    LockFreeQueue queue;
    EXPECT_EQ (queue.getTotalSize(), 1000);

    // One slot of the ring stays free, so 999 values fill a queue of 1000. The extra value must be
    // dropped and not overwrite an unread one.
    const auto first = counting (0, 999);
    queue.writeTo (first.data(), (int) first.size());

    const float extra = 5000.0f;
    queue.writeTo (&extra, 1);

    EXPECT_EQ (queue.getNumReady(), 999);
    EXPECT_EQ (readAll (queue), first);
}

TEST (LockFreeQueue, OversizedBlockKeepsItsNewestValues)
{
    LockFreeQueue queue;
    const auto block = counting (0, 1000);
    queue.writeTo (block.data(), (int) block.size());

    // A block larger than the queue can ever hold loses its oldest value, here 0, and keeps 1 to
    // 999.
    EXPECT_EQ (readAll (queue), counting (1, 999));
}

TEST (LockFreeQueue, BlockThatOnlyPartlyFitsKeepsItsBeginning)
{
    LockFreeQueue queue;
    const auto a = counting (0, 900), b = counting (1000, 200);
    queue.writeTo (a.data(), (int) a.size());
    queue.writeTo (b.data(), (int) b.size());

    EXPECT_EQ (queue.getNumReady(), 999);

    auto expected = a;
    // With 900 values waiting there is room for 99 more, so 1000 to 1098 get in and the other 101
    // are dropped. Unlike the oversized block, this one loses its end.
    expected.insert (expected.end(), b.begin(), b.begin() + 99);
    EXPECT_EQ (readAll (queue), expected);
}

TEST (LockFreeQueue, ReadsAcrossTheEndOfTheBufferInOrder)
{
    LockFreeQueue queue;
    const auto a = counting (0, 600), b = counting (600, 700);
    queue.writeTo (a.data(), (int) a.size());
    readAll (queue);
    // The second write starts at slot 600: 400 values go up to slot 999 and the remaining 300 into
    // slots 0 to 299. The read then stops at 300, and slot 299 holds the last value, 1299.
    queue.writeTo (b.data(), (int) b.size());

    std::vector<float> out (800, -1.0f);
    queue.readFrom (out.data(), (int) out.size());

    EXPECT_EQ (std::vector<float> (out.begin(), out.begin() + 700), b);
    EXPECT_EQ (out[700], -1.0f) << "values beyond the supply are left as they were";
    EXPECT_EQ (queue.lastReadPosition, 300);
    EXPECT_EQ (queue.getBufferValue (queue.lastReadPosition - 1), 1299.0f);
}

TEST (LockFreeQueue, LastReadPositionAtTheEndIsTheTotalSize)
{
    LockFreeQueue queue;
    const auto a = counting (0, 999), b = counting (0, 1);
    queue.writeTo (a.data(), 999);
    readAll (queue);
    queue.writeTo (b.data(), 1);
    readAll (queue);

    // The last value sat in slot 999. The position is given as 1000 and not wrapped to 0, so that
    // position - 1 is still the slot of the newest value read.
    EXPECT_EQ (queue.lastReadPosition, 1000);
}

TEST (LockFreeQueue, ReadWithNothingToDoLeavesDestinationAndPosition)
{
    LockFreeQueue queue;
    const auto a = counting (0, 10);
    queue.writeTo (a.data(), 10);
    readAll (queue);

    std::vector<float> out (4, -1.0f);

    // Zero and negative counts ask for nothing, while 4 is a proper request to an empty queue.
    for (auto n : { 0, -3, 4 })
    {
        queue.readFrom (out.data(), n);
        EXPECT_EQ (out, std::vector<float> (4, -1.0f));
        EXPECT_EQ (queue.lastReadPosition, 10);
    }
}

TEST (LockFreeQueue, ReadToArrayWrapsRoundTheRing)
{
    LockFreeQueue queue;
    const auto values = counting (0, 25);
    queue.writeTo (values.data(), 25);

    juce::Array<float> ring;
    ring.insertMultiple (0, -1.0f, 1000);

    EXPECT_EQ (queue.readToArray (&ring, 990), 25);

    // Ten values fit in 990 to 999; the other fifteen continue from index 0, so index 15 is the
    // first left untouched.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (ring[990 + i], (float) i);

    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (ring[i], (float) (10 + i));

    EXPECT_EQ (ring[15], -1.0f);
    EXPECT_EQ (queue.readToArray (&ring, 15), 0) << "nothing ready";
    EXPECT_EQ (queue.readToArray (&ring, -1), 0);
}

TEST (LockFreeQueue, ReadToArrayKeepsOnlyTheNewestThatFit)
{
    LockFreeQueue queue;
    queue.setTotalSize (10000);
    const auto values = counting (0, 4000);
    queue.writeTo (values.data(), 4000);

    juce::Array<float> ring;
    ring.insertMultiple (0, 0.0f, 1000);

    // The return value counts what was stored, not what was taken: all 4000 values leave the
    // queue, but just the last 1000 are kept.
    EXPECT_EQ (queue.readToArray (&ring, 0), 1000);
    EXPECT_EQ (ring.getFirst(), 3000.0f);
    EXPECT_EQ (ring.getLast(), 3999.0f);
    EXPECT_EQ (queue.getNumReady(), 0);
}

TEST (LockFreeQueue, ReadToArrayWithAStaleIndexStaysInsideTheArray)
{
    LockFreeQueue queue;
    const auto values = counting (0, 5);
    queue.writeTo (values.data(), 5);

    juce::Array<float> ring;
    ring.insertMultiple (0, -1.0f, 100);

    // An index kept from a wider view: taken modulo the present length.
    EXPECT_EQ (queue.readToArray (&ring, 250), 5);
    EXPECT_EQ (ring[50], 0.0f);
    EXPECT_EQ (ring[54], 4.0f);
}

TEST (LockFreeQueue, SetTotalSizeDropsUnreadValuesAndZeroes)
{
    LockFreeQueue queue;
    // Counting starts at 1 so that no written value is itself zero, and a slot that was not
    // cleared shows up.
    const auto values = counting (1, 50);
    queue.writeTo (values.data(), 50);

    queue.setTotalSize (64);

    EXPECT_EQ (queue.getNumReady(), 0);
    EXPECT_EQ (queue.getTotalSize(), 64);

    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (queue.getBufferValue (i), 0.0f);
}

TEST (LockFreeQueue, ReadMostRecentGivesTheNewestWindowWhetherReadOrNot)
{
    LockFreeQueue queue;
    queue.setTotalSize (16);

    std::vector<float> window (8, -1.0f);
    queue.readMostRecent (window.data(), 8);
    EXPECT_EQ (window, std::vector<float> (8, 0.0f)) << "nothing written yet";

    const auto a = counting (0, 5);
    queue.writeTo (a.data(), 5);
    queue.readMostRecent (window.data(), 8);
    // Fewer values than the window holds: the newest stays at the end and zeros fill the front.
    EXPECT_EQ (window, (std::vector<float> { 0, 0, 0, 0, 1, 2, 3, 4 }));
    EXPECT_EQ (queue.getNumReady(), 0);

    const auto b = counting (5, 10);
    queue.writeTo (b.data(), 10);
    queue.readMostRecent (window.data(), 8);
    EXPECT_EQ (window, counting (7, 8));

    queue.readMostRecent (window.data(), 8);
    EXPECT_EQ (window, counting (7, 8)) << "no new values: the same window";

    std::vector<float> wide (20);
    queue.readMostRecent (wide.data(), 20);
    // 15 values have been written into 16 slots, so none has been overwritten, and even those
    // already read are still found. The first five places of the window are not checked.
    EXPECT_EQ (std::vector<float> (wide.begin() + 5, wide.end()), counting (0, 15));
}

TEST (LockFreeQueue, ConcurrentWriterAndReaderSeeValuesInOrder)
{
    auto queue = LockFreeQueue::Ptr (new LockFreeQueue());
    std::atomic<bool> done { false };

    std::thread writer ([queue, &done]
    {
        // The count reaches 20000 * 64 = 1,280,000, below 2^24, so a float holds each value
        // exactly and neighbours never compare equal.
        float next = 0.0f;
        std::vector<float> block (64);

        for (int b = 0; b < 20000; ++b)
        {
            for (auto& v : block)
                v = next++;

            queue->writeTo (block.data(), (int) block.size());
        }

        done = true;
    });

    std::vector<float> out (300);
    float last = -1.0f;
    bool ordered = true;

    // The flag is tested before the count. Once done is seen, no write can follow, so an empty
    // queue then really is the end; in the other order a last block could slip in between.
    while (! done || queue->getNumReady() > 0)
    {
        const auto ready = std::min (queue->getNumReady(), (int) out.size());
        queue->readFrom (out.data(), ready);

        for (int i = 0; i < ready; ++i)
        {
            // Values must rise but need not be consecutive, since a reader that falls behind loses
            // some. Starting last at -1 lets the first value, 0, pass.
            ordered = ordered && out[(size_t) i] > last;
            last = out[(size_t) i];
        }
    }

    writer.join();
    EXPECT_TRUE (ordered) << "values arrive oldest first; only whole tails of full writes are dropped";
}

} // namespace lockFreeQueueTest

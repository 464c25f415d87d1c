#include "modulation/LiveWaveTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace liveWaveTableTest
{

TEST (LiveWaveTable, APublicationNeverWritesTheTableARunningReadHolds)
{
    // A read holds the first table while another thread publishes twice: the first
    // publication fills the other table, the second would fill this one and must wait until
    // the read has ended. The read sees its table unchanged throughout; afterwards readers
    // find the last publication.
    LiveWaveTable live (4);
    std::atomic<bool> firstFilled { false }, bothPublished { false };
    std::thread writer;

    live.read ([&] (const std::vector<float>& held)
    {
        writer = std::thread ([&]
        {
            live.publish ([&] (std::vector<float>& next) { next.assign (4, 1.0f); firstFilled = true; });
            live.publish ([] (std::vector<float>& next) { next.assign (8, 2.0f); });
            bothPublished = true;
        });

        while (! firstFilled)
            std::this_thread::yield();

        std::this_thread::sleep_for (std::chrono::milliseconds (20));   // room for a wrong second write

        EXPECT_FALSE (bothPublished.load());
        EXPECT_EQ (held, std::vector<float> (4, 0.0f));
    });

    writer.join();
    EXPECT_TRUE (bothPublished.load());
    live.read ([] (const std::vector<float>& now) { EXPECT_EQ (now, std::vector<float> (8, 2.0f)); });
}

TEST (LiveWaveTable, ACopyFollowsThePublicationsWithoutHoldingThemUp)
{
    LiveWaveTable live (4);
    LiveWaveTable::Copy copy (4);

    auto throughCopy = [&] { return live.read (copy, [] (const std::vector<float>& t) { return t; }); };
    EXPECT_EQ (throughCopy(), std::vector<float> (4, 0.0f));

    // Once taken, the copy is read without counting a read: publications go on meanwhile, and
    // the copy stays what it was until it is read again.
    std::atomic<bool> bothPublished { false };
    std::thread writer;

    live.read (copy, [&] (const std::vector<float>& held)
    {
        writer = std::thread ([&]
        {
            live.publish ([] (std::vector<float>& next) { next.assign (4, 1.0f); });
            live.publish ([] (std::vector<float>& next) { next.assign (4, 2.0f); });
            bothPublished = true;
        });

        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        while (! bothPublished && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();

        EXPECT_TRUE (bothPublished.load());
        EXPECT_EQ (held, std::vector<float> (4, 0.0f));
    });

    writer.join();

    EXPECT_EQ (throughCopy(), std::vector<float> (4, 2.0f));

    // A table beyond the copy's room is read live, and a later one that fits taken up again.
    live.publish ([] (std::vector<float>& next) { next.assign (8, 3.0f); });
    EXPECT_EQ (throughCopy(), std::vector<float> (8, 3.0f));
    live.publish ([] (std::vector<float>& next) { next.assign (2, 4.0f); });
    EXPECT_EQ (throughCopy(), std::vector<float> (2, 4.0f));
    EXPECT_EQ (throughCopy(), std::vector<float> (2, 4.0f));

    // A copy taken from one table is no copy of another with as many publications.
    LiveWaveTable other (2);
    other.publish ([] (std::vector<float>& next) { next.assign (2, 5.0f); });
    other.publish ([] (std::vector<float>& next) { next.assign (2, 6.0f); });
    other.publish ([] (std::vector<float>& next) { next.assign (2, 7.0f); });
    other.publish ([] (std::vector<float>& next) { next.assign (2, 8.0f); });
    EXPECT_EQ (other.read (copy, [] (const std::vector<float>& t) { return t; }), std::vector<float> (2, 8.0f));
}

} // namespace liveWaveTableTest

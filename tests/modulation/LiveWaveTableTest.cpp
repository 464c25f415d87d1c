#include "modulation/LiveWaveTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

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

} // namespace liveWaveTableTest

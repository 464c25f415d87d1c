// Making folders while other threads make folders in the same tree.

#include "framework/FolderCreation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace folderCreationTest
{

TEST (FolderCreation, ThreadsThatShareParentsAllGetTheirFolders)
{
    // Each round, every thread makes a folder of its own under parents that none of them has
    // made yet, all starting at once: whichever mkdir of a shared parent comes second must
    // still count it as made.
    constexpr int numThreads = 8, rounds = 40;
    const auto base = juce::File::createTempFile ("folders");

    for (int round = 0; round < rounds; ++round)
    {
        const auto shared = base.getChildFile (juce::String (round) + "/API/Media/1/Lumenara Synth");
        std::atomic<int> waiting { numThreads };
        std::vector<juce::Result> results (numThreads, juce::Result::ok());
        std::vector<std::thread> threads;

        for (int t = 0; t < numThreads; ++t)
        {
            threads.emplace_back ([&, t]
            {
                --waiting;
                while (waiting.load() > 0)
                    std::this_thread::yield();

                results[(size_t) t] = FolderCreation::createFolder (shared.getChildFile ("clips " + juce::String (t)));
            });
        }

        for (auto& thread : threads)
            thread.join();

        for (int t = 0; t < numThreads; ++t)
        {
            ASSERT_TRUE (results[(size_t) t].wasOk()) << "round " << round << ": " << results[(size_t) t].getErrorMessage();
            ASSERT_TRUE (shared.getChildFile ("clips " + juce::String (t)).isDirectory());
        }
    }

    base.deleteRecursively();
}

TEST (FolderCreation, AFileInTheWayFailsWithItsReason)
{
    const juce::TemporaryFile blocker;
    ASSERT_TRUE (blocker.getFile().replaceWithText ("a file, not a folder"));

    EXPECT_TRUE (FolderCreation::createFolder (blocker.getFile().getParentDirectory()).wasOk());

    const auto r = FolderCreation::createFolder (blocker.getFile().getChildFile ("inside/deeper"));
    EXPECT_TRUE (r.failed());
    EXPECT_TRUE (r.getErrorMessage().isNotEmpty());
    EXPECT_TRUE (blocker.getFile().existsAsFile());
}

} // namespace folderCreationTest

#pragma once

#include "support/MessagePump.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace lumenara::test
{
    /** Links that make a folder walk loop, as users make them by mistake:
        - toItself: two links to the folder they lie in, "a -> ." and "b -> .", which a walk
          that follows links through every path finds 2^40 paths below before the system
          gives up (it never ends);
        - betweenTwoFolders: "one/to-two -> ../two" and "two/to-one -> ../one", through which a
          walk that follows links finds each folder's files again at every level. */
    enum class LinkLoop { toItself, betweenTwoFolders };

    inline constexpr LinkLoop allLinkLoops[] = { LinkLoop::toItself, LinkLoop::betweenTwoFolders };

    inline const char* nameOf (LinkLoop loop)
    {
        return loop == LinkLoop::toItself ? "links to itself" : "links between two folders";
    }

    /** Makes root and its real folders "one" and "two", has fill put files in each of the
        three, then adds the loop's links. Returns the real folders. */
    inline juce::Array<juce::File> makeLoopedFolder (const juce::File& root, LinkLoop loop,
                                                     const std::function<void (const juce::File&)>& fill)
    {
        const juce::Array<juce::File> folders { root, root.getChildFile ("one"), root.getChildFile ("two") };

        for (const auto& folder : folders)
        {
            folder.createDirectory();
            fill (folder);
        }

        const auto link = [] (const juce::File& at, const char* target)
        {
            EXPECT_TRUE (juce::File::createSymbolicLink (at, target, true)) << at.getFullPathName();
        };

        if (loop == LinkLoop::toItself)
        {
            link (root.getChildFile ("a"), ".");
            link (root.getChildFile ("b"), ".");
        }
        else
        {
            link (root.getChildFile ("one/to-two"), "../two");
            link (root.getChildFile ("two/to-one"), "../one");
        }

        return folders;
    }

    /** The bound on a walk that is meant to take milliseconds. */
    inline constexpr int walkBoundMs = 60000;

    /** For work that did not end within the bound: it cannot be stopped, and waiting for it
        (a destructor that joins its thread, say) would hang the run, so the failure is
        reported and the test program ends there. */
    inline void endProgramUnless (bool ended, const char* what)
    {
        if (ended)
            return;

        ADD_FAILURE() << what << " did not end within " << walkBoundMs / 1000 << " s; it cannot be stopped, so the test program ends here";
        std::fflush (stdout);
        std::fflush (stderr);
        std::_Exit (1);
    }

    /** Runs job on a thread of its own, pumping messages meanwhile, and returns what it
        returns; ends the program when the job does not end within the bound. */
    template <typename Job>
    auto runBounded (const char* what, Job job)
    {
        using Result = decltype (job());
        auto promise = std::make_shared<std::promise<Result>>();
        auto future = promise->get_future();

        std::thread ([promise, job]() mutable { promise->set_value (job()); }).detach();

        endProgramUnless (pumpUntil ([&] { return future.wait_for (std::chrono::seconds (0)) == std::future_status::ready; },
                                     walkBoundMs),
                          what);
        return future.get();
    }

    /** Guards work that must run on the test's own thread (the message thread): when the
        scope has not ended within the bound, a watcher ends the program with a failure. */
    class EndsWithinBound
    {
    public:
        explicit EndsWithinBound (const char* what)
            : watcher ([this, what]
              {
                  std::unique_lock<std::mutex> lock (mutex);
                  endProgramUnless (ended.wait_for (lock, std::chrono::milliseconds (walkBoundMs), [this] { return done; }), what);
              })
        {
        }

        ~EndsWithinBound()
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                done = true;
            }
            ended.notify_all();
            watcher.join();
        }

    private:
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        std::thread watcher;    // last: it starts once the rest is there
    };

    /** The paths, sorted, one a line: what a failure prints is readable. */
    inline juce::String sortedPaths (juce::StringArray paths)
    {
        paths.sort (false);
        return paths.joinIntoString ("\n");
    }

    inline juce::String sortedPaths (const juce::Array<juce::File>& files)
    {
        juce::StringArray paths;
        for (const auto& f : files)
            paths.add (f.getFullPathName());
        return sortedPaths (paths);
    }
}

#include "framework/CrashLog.h"
#include "online/API_Adaptor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace crashLogTest
{
TEST (CrashLog, WritesTrimmedCrLfTextThatTheNextClientFinds)
{
    CrashLog::install();
    CrashLog::getFile().deleteFile();

    CrashLog::writeReport ("\n  0: frame one\n1: frame two\r\n2: frame three  \n\n");
    EXPECT_EQ (CrashLog::readPendingReport(), "0: frame one\r\n1: frame two\r\n2: frame three");

    juce::MemoryBlock raw;
    CrashLog::getFile().loadFileAsData (raw);
    EXPECT_NE ((juce::uint8) static_cast<const char*> (raw.getData())[0], 0xef);   // no byte-order mark

    CrashLog::writeReport ("   \n ");              // an empty backtrace keeps the last report
    EXPECT_TRUE (CrashLog::readPendingReport().startsWith ("0: frame one"));

    CrashLog::writeReport ("later");
    EXPECT_EQ (CrashLog::readPendingReport(), "later");

    EXPECT_TRUE (API_Adaptor().hasPendingCrashLog());   // the next service client finds it
    CrashLog::getFile().deleteFile();
    EXPECT_FALSE (API_Adaptor().hasPendingCrashLog());
}

/** Runs the function in a forked child and waits up to 20 s for it to end: the child's wait
    status, or nothing when it hung (then it is killed). */
std::optional<int> statusOfCrashingChild (const std::function<void()>& crash)
{
    const auto child = ::fork();
    if (child < 0)
        return std::nullopt;

    if (child == 0)
    {
        const rlimit noCoreFile {};   // a test's own crash leaves no core file behind
        ::setrlimit (RLIMIT_CORE, &noCoreFile);
        crash();
        ::_exit (3);
    }

    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (::waitpid (child, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            ::kill (child, SIGKILL);
            ::waitpid (child, &status, 0);
            return std::nullopt;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    return status;
}

#if ! defined (__SANITIZE_ADDRESS__)
/** Breaks the allocator's list of free blocks the way a write into a freed block does, then
    allocates: glibc finds the broken link and aborts from inside malloc, holding its lock. */
[[noreturn]] void crashInsideMalloc()
{
    // Through volatile pointers, so that the compiler keeps every call and the stray write.
    void* (*volatile allocate) (std::size_t) = std::malloc;
    void (*volatile release) (void*) = std::free;

    for (int attempt = 0; attempt < 16; ++attempt)
    {
        auto* block = static_cast<volatile std::size_t*> (allocate (0x500));   // too big for the per-thread cache
        allocate (0x500);                                                     // a neighbour in use
        block[0] = block[1] = 0;
        release ((void*) block);

        // Joined to a free neighbour or the top, the block is in no list: try further on.
        if (block[0] == 0 || block[1] == 0)
            continue;

        static std::size_t unrelated[4] {};
        block[1] = reinterpret_cast<std::size_t> (unrelated);                 // the free block's back link
        release (allocate (0x600));
        break;
    }

    ::_exit (3);
}
#endif

TEST (CrashLog, ACrashInsideTheAllocatorEndsTheProcessAndLeavesItsBacktrace)
{
   #if defined (__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator reports the broken heap itself";
   #else
    CrashLog::install();
    CrashLog::getFile().deleteFile();

    // A handler that allocates waits for the allocator's lock for ever.
    const auto status = statusOfCrashingChild (crashInsideMalloc);
    ASSERT_TRUE (status.has_value()) << "the crashed process hung in its crash handler";

    // By the allocator's own abort, as it would have ended without the handler.
    EXPECT_TRUE (WIFSIGNALED (*status) && WTERMSIG (*status) == SIGABRT) << *status;

    const auto report = CrashLog::readPendingReport();
    EXPECT_TRUE (report.contains ("abort")) << report;
    EXPECT_TRUE (report.contains ("\r\n"));
    CrashLog::getFile().deleteFile();
   #endif
}

/** What a host had installed for a crash before it loaded the instrument. */
void hostsOwnCrashHandler (int)
{
    ::_exit (42);
}

TEST (CrashLog, ACrashLeavesItsBacktraceAndEndsAsItWouldHaveWithoutTheHandler)
{
    const struct
    {
        const char* what;
        int signal;
        bool hostHandlerBefore;
    } cases[] = {
        { "an abort with nothing installed before", SIGABRT, false },
        { "a segfault with nothing installed before", SIGSEGV, false },
        { "an abort in a host with its own handler", SIGABRT, true },
        { "a segfault in a host with its own handler", SIGSEGV, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CrashLog::getFile().deleteFile();

        const auto status = statusOfCrashingChild ([&c]
        {
            std::signal (c.signal, c.hostHandlerBefore ? hostsOwnCrashHandler : SIG_DFL);
            CrashLog::install();
            std::raise (c.signal);
        });
        ASSERT_TRUE (status.has_value());

        if (c.hostHandlerBefore)
            EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 42) << *status;
        else
            EXPECT_TRUE (WIFSIGNALED (*status) && WTERMSIG (*status) == c.signal) << *status;

        EXPECT_TRUE (CrashLog::readPendingReport().contains ("\r\n"));   // the backtrace, written first
    }

    CrashLog::getFile().deleteFile();
}

} // namespace crashLogTest

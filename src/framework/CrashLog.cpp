#include "CrashLog.h"

#include "globals.h"

#include <csignal>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace CrashLogDetail
{
    // Formatted when the handler is installed, never during a crash.
    char crashLogPath[4096] = {};

    // The converted report; static so that the handler allocates nothing for it.
    char reportBuffer[65536];

    // The raw backtrace text and its frames, static for the same reason.
    char backtraceText[65536];
    void* frames[128];

    // The signals juce::SystemStats::setApplicationCrashHandler takes over, with what the process
    // did on each before: in a host, the host's own handlers.
    constexpr int crashSignals[] = { SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT, SIGSYS };
    struct sigaction previousActions[std::size (crashSignals)] {};

    // JUCE's handler, which calls ours: found installed again, it is not what was there before.
    void (*juceHandler) (int) = SIG_ERR;

    /** Gives the signal back to what handled it before the crash handler was installed and
        raises it again, so that the process ends the way it would have without the instrument
        (the host's own crash handling, or the default action with its core dump) rather than by
        the SIGKILL JUCE's handler sends once this one returns. Runs in the crashing thread. */
    void endBySignal (int signum) noexcept
    {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset (&action.sa_mask);

        for (size_t i = 0; i < std::size (crashSignals); ++i)
            if (crashSignals[i] == signum && previousActions[i].sa_handler != SIG_IGN)
                action = previousActions[i];

        ::sigaction (signum, &action, nullptr);

        sigset_t unblocked;
        sigemptyset (&unblocked);
        sigaddset (&unblocked, signum);
        ::pthread_sigmask (SIG_UNBLOCK, &unblocked, nullptr);
        ::raise (signum);
    }
}

namespace CrashLog
{

juce::File getFile()
{
    return SharedFolders::getUserRoot().getChildFile ("crashLog");
}

void install()
{
    getFile().getFullPathName().copyToUTF8 (CrashLogDetail::crashLogPath, sizeof (CrashLogDetail::crashLogPath));

    // The first backtrace loads the unwinder library, which allocates: do it now, so that the
    // handler's own never does.
    ::backtrace (CrashLogDetail::frames, 1);

    using namespace CrashLogDetail;

    for (size_t i = 0; i < std::size (crashSignals); ++i)
    {
        struct sigaction current {};
        ::sigaction (crashSignals[i], nullptr, &current);

        if (current.sa_handler != juceHandler)
            previousActions[i] = current;
    }

    juce::SystemStats::setApplicationCrashHandler (myCrashHandlerFunction);

    struct sigaction installed {};
    ::sigaction (SIGABRT, nullptr, &installed);
    juceHandler = installed.sa_handler;
}

void writeReport (const char* text) noexcept
{
    using namespace CrashLogDetail;

    if (crashLogPath[0] == 0 || text == nullptr)
        return;

    // Trim white space at both ends, and turn every line end into CR LF.
    auto isSpace = [] (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    const char* begin = text;
    while (*begin != 0 && isSpace (*begin))
        ++begin;
    const char* end = begin;
    for (const char* p = begin; *p != 0; ++p)
        if (! isSpace (*p))
            end = p + 1;

    if (end == begin)
        return;

    size_t n = 0;
    for (const char* p = begin; p < end && n + 2 < sizeof (reportBuffer); ++p)
    {
        if (*p == '\r')
            continue;
        if (*p == '\n')
            reportBuffer[n++] = '\r';
        reportBuffer[n++] = *p;
    }

    const int fd = ::open (crashLogPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;

    for (size_t written = 0; written < n;)
    {
        const auto w = ::write (fd, reportBuffer + written, n - written);
        if (w <= 0)
            break;
        written += (size_t) w;
    }

    ::close (fd);
}

void writeCurrentBacktrace() noexcept
{
    using namespace CrashLogDetail;

    // backtrace_symbols_fd writes the frames' names without allocating; a pipe turns them
    // back into text. Non-blocking, so that a backtrace longer than the pipe holds is cut
    // rather than stalling the crashing process.
    int fds[2];
    if (::pipe2 (fds, O_NONBLOCK | O_CLOEXEC) != 0)
        return;

    ::backtrace_symbols_fd (frames, ::backtrace (frames, (int) std::size (frames)), fds[1]);
    ::close (fds[1]);

    size_t n = 0;
    while (n + 1 < sizeof (backtraceText))
    {
        const auto r = ::read (fds[0], backtraceText + n, sizeof (backtraceText) - 1 - n);
        if (r <= 0)
            break;
        n += (size_t) r;
    }

    ::close (fds[0]);
    backtraceText[n] = 0;
    writeReport (backtraceText);
}

juce::String readPendingReport()
{
    const auto f = getFile();
    return f.existsAsFile() ? f.loadFileAsString() : juce::String();
}

} // namespace CrashLog

void myCrashHandlerFunction (void* signal)
{
    // Not juce::SystemStats::getStackBacktrace: it allocates, and a crash inside the allocator
    // (a corrupted heap) holds the allocator's lock, so the process would hang instead of ending.
    CrashLog::writeCurrentBacktrace();

    // JUCE hands the handler the signal's number.
    CrashLogDetail::endBySignal ((int) (juce::pointer_sized_int) signal);
}

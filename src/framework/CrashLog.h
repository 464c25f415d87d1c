#pragma once

#include <juce_core/juce_core.h>

/** The crash log "crashLog" in the per-user root: the backtrace of the last crash as UTF-8
    text with CR LF line ends, written by the process's crash handler and sent by the next
    service client. */
namespace CrashLog
{
    juce::File getFile();

    /** Installs the crash handler; the log's path is formatted now so that the handler itself
        does no more than take the backtrace and write it. It also keeps the handlers the
        process had until now, which the crash handler hands the signal back to. */
    void install();

    /** What the handler does, callable from a test: writes a trimmed backtrace text (nothing
        when it is empty, so an earlier log stays). */
    void writeReport (const char* backtraceText) noexcept;

    /** What the handler does: takes the calling thread's backtrace and writes it as the report,
        with no allocation and no lock of the allocator, so that it also works when the crash
        came from inside malloc or free. Runs on the crashing thread, in a signal handler. */
    void writeCurrentBacktrace() noexcept;

    /** The last crash's report, or empty when there is none. */
    juce::String readPendingReport();
}

/** The handler installed with juce::SystemStats::setApplicationCrashHandler: writes the report,
    then ends the process by the same signal through the handler the process had before, so that
    a crash of a host that loaded the instrument still ends as that host's own crash. Runs on the
    crashing thread, in a signal handler. */
void myCrashHandlerFunction (void* signal);

#include "CrashLog.h"

#include "globals.h"

#include <fcntl.h>
#include <unistd.h>

namespace
{
    // Formatted when the handler is installed, never during a crash.
    char crashLogPath[4096] = {};

    // The converted report; static so that the handler allocates nothing for it.
    char reportBuffer[65536];
}

namespace CrashLog
{

juce::File getFile()
{
    return SharedFolders::getUserRoot().getChildFile ("crashLog");
}

void install()
{
    getFile().getFullPathName().copyToUTF8 (crashLogPath, sizeof (crashLogPath));
    juce::SystemStats::setApplicationCrashHandler (myCrashHandlerFunction);
}

void writeReport (const char* text) noexcept
{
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

juce::String readPendingReport()
{
    const auto f = getFile();
    return f.existsAsFile() ? f.loadFileAsString() : juce::String();
}

} // namespace CrashLog

void myCrashHandlerFunction (void*)
{
    CrashLog::writeReport (juce::SystemStats::getStackBacktrace().toRawUTF8());
}

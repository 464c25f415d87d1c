#include "framework/CrashLog.h"
#include "online/API_Adaptor.h"

#include <gtest/gtest.h>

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

} // namespace crashLogTest

#pragma once

#include <juce_core/juce_core.h>

/** What every harness shares. Each harness defines LLVMFuzzerTestOneInput; this file defines
    LLVMFuzzerInitialize, which keeps the readers' log lines (one for nearly every refused input)
    out of the fuzzer's own output. */
namespace FuzzSupport
{
    /** Reports a promise the reader broke and ends the process, so that libFuzzer keeps the
        input that broke it. */
    [[noreturn]] void fail (const char* what);
}

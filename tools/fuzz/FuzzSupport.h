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

    /** A folder of this process's own below the temporary folder (in HOME, which
        fuzz-readers.sh points at memory where it can), named after the harness and removed at
        exit; the harness empties it for every input. */
    const juce::File& scratchFolder (const char* harness);

    /** An input that a harness writes as two files: the first part as long as its first four
        bytes say (little-endian, cut to what follows them), the second all the rest. */
    struct TwoParts
    {
        const uint8_t* first = nullptr;
        size_t firstSize = 0;
        const uint8_t* second = nullptr;
        size_t secondSize = 0;
    };

    TwoParts splitInTwo (const uint8_t* data, size_t size) noexcept;
}

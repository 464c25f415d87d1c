/*
 * Gives the harnesses a silent logger, a way to stop on a broken promise, one scratch folder per
 * process and a cutter for inputs that hold two files.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
    struct SilentLogger : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };

    struct Scratch
    {
        explicit Scratch (const char* harness)
            : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("lumenara-fuzz-" + juce::String (harness) + "-" + juce::String ((int) ::getpid()))) {}

        ~Scratch() { folder.deleteRecursively(); }

        const juce::File folder;
    };
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // JUCE keeps only the pointer, so the logger must outlive this call.
    static SilentLogger silent;
    juce::Logger::setCurrentLogger (&silent);
    return 0;
}

namespace FuzzSupport
{
    void fail (const char* what)
    {
        std::fprintf (stderr, "fuzz: %s\n", what);
        std::abort();
    }

    const juce::File& scratchFolder (const char* harness)
    {
        // A process runs one harness. Made at the first input and destroyed at exit, as
        // statics are, so that the folder goes.
        static const Scratch scratch (harness);
        return scratch.folder;
    }

    TwoParts splitInTwo (const uint8_t* data, size_t size) noexcept
    {
        if (size < 4)
            return {};

        // With 10 bytes whose prefix says 100, the first part gets the 6 that follow and the
        // second none; a prefix of 2 gives 2 and 4. Both parts point into the input and last no
        // longer than it.
        const auto firstSize = juce::jmin ((size_t) juce::ByteOrder::littleEndianInt (data), size - 4);
        return { data + 4, firstSize, data + 4 + firstSize, size - 4 - firstSize };
    }
}

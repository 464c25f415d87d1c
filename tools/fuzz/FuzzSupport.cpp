#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

namespace
{
    struct SilentLogger : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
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
}

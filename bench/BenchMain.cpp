// The benchmarks run with JUCE started (processors need its message manager) and with the
// user's folders moved into a temporary folder, so that measuring never touches real settings.

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <unistd.h>

int main (int argc, char** argv)
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("lumenara-bench-" + juce::String ((int) ::getpid()));
    for (auto [name, sub] : { std::pair { "LUMENARA_USER_ROOT", "user" }, std::pair { "LUMENARA_MACHINE_ROOT", "machine" },
                              std::pair { "LUMENARA_DESKTOP", "desktop" } })
    {
        const auto folder = root.getChildFile (sub);
        folder.createDirectory();
        ::setenv (name, folder.getFullPathName().toRawUTF8(), 1);
    }

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);
        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

    root.deleteRecursively();
    return result;
}

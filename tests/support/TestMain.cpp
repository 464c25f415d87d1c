// Every test program starts here: it moves the user's folders (HOME, the per-user and
// machine-wide roots, the desktop) into a temporary folder so that no test touches the real
// home, and starts JUCE's message manager as a plug-in host would have it.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <unistd.h>

int main (int argc, char** argv)
{
    // One folder per test process: ctest starts many at once, so the name carries the process id.
    auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("lumenara-tests")
                    .getChildFile ("run-" + juce::String ((int) ::getpid()) + "-" + juce::String::toHexString (juce::Random().nextInt64()));
    root.createDirectory();

    auto set = [&root] (const char* name, const char* sub)
    {
        auto f = root.getChildFile (sub);
        f.createDirectory();
        ::setenv (name, f.getFullPathName().toRawUTF8(), 1);
    };

    ::setenv ("LUMENARA_TEST_ROOT", root.getFullPathName().toRawUTF8(), 1);
    set ("HOME", "home");
    set ("XDG_DATA_HOME", "home/.local/share");
    set ("XDG_CONFIG_HOME", "home/.config");
    set ("LUMENARA_USER_ROOT", "user-root");
    set ("LUMENARA_MACHINE_ROOT", "machine-root");
    set ("LUMENARA_DESKTOP", "desktop");

    // No synthesizer in a test loads the built default instrument (36 samples) unless the test
    // asks for it: it would load in the background of every test that builds one.
    ::setenv ("LUMENARA_DEFAULT_INSTRUMENT", "", 0);

    // No test talks to the maker's service: the online tests start a local stand-in of their
    // own and point the client at it.
    ::setenv ("LUMENARA_SERVICE_URL", "", 0);

    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    if (std::getenv ("LUMENARA_KEEP_TEST_ROOT") == nullptr)
        root.deleteRecursively();

    return result;
}

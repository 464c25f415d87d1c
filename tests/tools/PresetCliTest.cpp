// Presets on lumenara-render's command line, as a user meets them: the real binary, the files
// it writes into the per-user Presets folder, and the audio of a preset read back.

#include "RenderCli.h"

#include "framework/globals.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace presetCliTest
{
using rendercli::readWav;
using rendercli::render;

namespace
{
    // The largest absolute difference over both channels. Empty or unequally long buffers count as
    // 1.0, a full-scale difference, so a file that could not be read (readWav returns it empty)
    // does not pass as a match. Both buffers need two channels, which readWav provides.
    float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumSamples() != b.getNumSamples() || a.getNumSamples() == 0)
            return 1.0f;

        float most = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                most = juce::jmax (most, std::abs (a.getSample (c, i) - b.getSample (c, i)));
        return most;
    }
}

TEST (PresetCli, AFreshInstallListsAndPlaysTheFactoryPreset)
{
    // The third argument unsets LUMENARA_DEFAULT_INSTRUMENT for the child process; each run in
    // this test needs it, as the factory preset is otherwise left out.
    const auto listing = render ({ "--list-presets" }, true, true);
    ASSERT_EQ (listing.exitCode, 0) << listing.output;
    EXPECT_TRUE (listing.output.contains ("Core\tClean Grand\n")) << listing.output;

    const auto unknown = render ({ "--preset", "Dirty Grand", "-o", "/dev/null" }, true, true);
    EXPECT_EQ (unknown.exitCode, 2);
    EXPECT_TRUE (unknown.output.contains ("no preset \"Dirty Grand\"")) << unknown.output;
    EXPECT_TRUE (unknown.output.contains ("Clean Grand")) << unknown.output;

    // The factory preset is what a fresh instance plays: loading it by name sounds the same.
    const auto folder = lumenara::test::makeTempFolder ("factory");
    const auto plain = folder.getChildFile ("plain.wav"), named = folder.getChildFile ("named.wav");
    ASSERT_EQ (render ({ "--seconds", "2", "--bits", "32", "-o", plain.getFullPathName() }, true, true).exitCode, 0);
    // The name is typed in lower case here, so this also checks that the lookup ignores case.
    ASSERT_EQ (render ({ "--preset", "clean grand", "--seconds", "2", "--bits", "32", "-o", named.getFullPathName() }, true, true).exitCode, 0);

    const auto a = readWav (plain), b = readWav (named);
    // Two silent files would agree as well, so the plain render must first be shown to contain
    // sound.
    EXPECT_GT (a.getMagnitude (0, a.getNumSamples()), 0.05f);
    EXPECT_LT (largestDifference (a, b), 1.0e-4f);
}

TEST (PresetCli, ASavedPresetIsListedAndRestoresTheSound)
{
    const auto folder = lumenara::test::makeTempFolder ("saved");
    const auto first = folder.getChildFile ("first.wav"), again = folder.getChildFile ("again.wav"), plain = folder.getChildFile ("plain.wav");
    // Shared by all three renders, so that only the parameters or the preset can make them differ.
    const juce::StringArray effect { "--processor", "Compressor", "--no-midi", "--tone", "440", "--tone-gain", "-3", "--seconds", "1", "--bits", "32" };

    auto saving = effect;
    // The typed name is tidied on saving: "my_bright pad" becomes "My Bright Pad", with the
    // underscore as a space and each word capitalised.
    saving.addArray ({ "--param", "Threshold=-30", "--param", "Ratio=0.1", "--save-preset", "my_bright pad", "-o", first.getFullPathName() });
    const auto saved = render (saving);
    ASSERT_EQ (saved.exitCode, 0) << saved.output;

    // render() leaves LUMENARA_USER_ROOT as it is in this process, so the folder looked up here is
    // the one the child wrote to.
    const auto file = SharedFolders::getUserFolder ("Presets").getChildFile ("Compressor/User/My Bright Pad.fx");
    ASSERT_TRUE (file.existsAsFile()) << saved.output;
    EXPECT_TRUE (saved.output.contains (file.getFullPathName())) << saved.output;

    const auto listing = render ({ "--processor", "Compressor", "--list-presets" });
    EXPECT_TRUE (listing.output.contains ("User\tMy Bright Pad\n")) << listing.output;

    auto loading = effect;
    loading.addArray ({ "--preset", "My Bright Pad", "-o", again.getFullPathName() });
    ASSERT_EQ (render (loading).exitCode, 0);

    auto without = effect;
    without.addArray ({ "-o", plain.getFullPathName() });
    ASSERT_EQ (render (without).exitCode, 0);

    // Such a tight limit needs the 32-bit files: one step of a 16-bit file is already about 3e-5.
    EXPECT_LT (largestDifference (readWav (first), readWav (again)), 1.0e-6f);
    EXPECT_GT (largestDifference (readWav (first), readWav (plain)), 0.05f);   // the preset is what made it sound so

    // A preset and a state both give the whole state: refused before anything is rendered.
    const auto both = render ({ "--preset", "x", "--load-state", file.getFullPathName(), "-o", plain.getFullPathName() });
    // No preset "x" was saved here, so the "use one" message also shows that the clash is reported
    // ahead of a failed preset lookup.
    EXPECT_EQ (both.exitCode, 2);
    EXPECT_TRUE (both.output.contains ("use one")) << both.output;
}

} // namespace presetCliTest

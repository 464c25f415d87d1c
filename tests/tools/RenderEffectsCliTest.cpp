// The renderer's effect options as a user meets them: the real lumenara-render binary, its
// output and exit code, and the WAV files it writes read back through JUCE's readers.

#include "RenderCli.h"

#include "framework/InternalPlugin.h"
#include "framework/InternalPluginType.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace renderEffectsCliTest
{
using rendercli::readWav;
using rendercli::render;

namespace
{
    /** One second of a C major chord at 48 kHz, 32-bit float. */
    juce::File writeChord (const juce::File& f)
    {
        // Both channels carry the same signal. Three sines of amplitude 0.2 can never exceed 0.6,
        // so the input does not clip; their RMS is 0.2 * sqrt (3 / 2), about 0.245 or -12 dBFS.
        juce::AudioBuffer<float> chord (2, 48000);
        for (int i = 0; i < 48000; ++i)
        {
            float v = 0.0f;
            for (auto hz : { 261.63, 329.63, 392.0 })
                v += 0.2f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / 48000.0);
            chord.setSample (0, i, v);
            chord.setSample (1, i, v);
        }

        // A FileOutputStream writes on at the end of an existing file, so an old one has to go
        // first.
        f.deleteFile();
        juce::WavAudioFormat wav;
        // The writer owns the stream. Its destructor completes the header and closes the file, so
        // the WAV is ready to use once this function has returned.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (f), 48000.0, 2, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (chord, 0, chord.getNumSamples());
        return f;
    }

    /** Where text first appears in binary data, or -1. */
    long indexOfBytes (const juce::MemoryBlock& data, const char* text)
    {
        // std::search works on a byte range, so zero bytes in the data do not end the search as
        // they would with string functions. strlen leaves the text's own terminator out of the
        // match.
        const auto* begin = static_cast<const char*> (data.getData());
        const auto* end = begin + data.getSize();
        const auto* found = std::search (begin, end, text, text + std::strlen (text));
        return found == end ? -1 : (long) (found - begin);
    }

    juce::StringArray listedEffects()
    {
        // Without stderr, so that a log message cannot turn up as a listed effect.
        const auto run = render ({ "--list-effects" }, false);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        // Without trimEnd the final line break would add an empty last entry, and the comparison
        // with the expected list would fail.
        return juce::StringArray::fromLines (run.output.trimEnd());
    }
}

TEST (RenderEffectsCli, ListsEveryEffectTheFactoryBuildsByTheNameItReports)
{
    const auto lines = listedEffects();

    juce::StringArray expected;
    // Walks the whole range of type numbers and skips those for which the factory returns null, so
    // gaps are allowed. The order of the lines is compared too.
    for (int type = FIRST_INTERNAL_TYPE; type <= LAST_INTERNAL_TYPE; ++type)
        if (auto p = InternalPlugin::CreatePluginInstance (type))
            expected.add (juce::String (type) + "\t" + p->getName());

    EXPECT_EQ (lines, expected);
    // The expected list comes from the same factory, so a renumbering would change both sides
    // alike. These two fixed lines would catch it.
    EXPECT_TRUE (lines.contains ("1\tEnvelope Follower"));
    EXPECT_TRUE (lines.contains ("17\tBitCrusher"));
}

/** One effect type per test, so that the renders of all of them run side by side. */
class RenderEachEffect : public ::testing::TestWithParam<int> {};

TEST_P (RenderEachEffect, RendersAToneAndAChordWithoutBlowingUp)
{
    const auto processor = InternalPlugin::CreatePluginInstance (GetParam());
    ASSERT_NE (processor, nullptr);
    const auto name = processor->getName();
    const auto folder = lumenara::test::makeTempFolder ("render-effects");
    const auto chord = writeChord (folder.getChildFile ("chord.wav"));
    const auto out = folder.getChildFile ("out.wav");

    // One input made by the renderer itself and one read from a file.
    const juce::StringArray inputs[] { { "--tone", "440" }, { "--input", chord.getFullPathName() } };
    for (const auto& input : inputs)
    {
        // Both inputs write to the same path; without this, a second render that wrote nothing
        // could be judged by the first one's file.
        out.deleteFile();
        juce::StringArray args { "--processor", name, "--no-midi", "--seconds", "1", "--bits", "32", "-o", out.getFullPathName() };
        args.addArray (input);

        const auto run = render (args);
        ASSERT_EQ (run.exitCode, 0) << name << ": " << run.output;

        const auto audio = readWav (out);
        // One second is 48000 samples at the renderer's default rate. An unreadable file gives 0
        // samples and stops here, which also keeps the division below from dividing by zero.
        ASSERT_EQ (audio.getNumSamples(), 48000) << name;

        double sum = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const auto x = audio.getSample (c, i);
                // Checked per sample rather than through the sum, so that the failure names the
                // first NaN or infinity by input, channel and position.
                ASSERT_TRUE (std::isfinite (x)) << name << " " << input[0] << " channel " << c << " sample " << i;
                sum += (double) x * x;
            }

        // Both inputs are about -12 dBFS RMS; an effect at its defaults stays near that.
        const auto rms = std::sqrt (sum / (2.0 * audio.getNumSamples()));
        // With an input near 0.25, a limit of 0.5 leaves about 6 dB of gain before an effect
        // counts as too loud.
        EXPECT_LT (rms, 0.5) << name << " " << input[0];
    }
}

// The instances come from the factory's own list, so a newly buildable type is tested without a
// change here.
INSTANTIATE_TEST_SUITE_P (EveryType, RenderEachEffect, ::testing::ValuesIn (InternalPlugin::getBuildableTypes()));

TEST (RenderEffectsCli, EffectsThatStartSwitchedOffPassTheirInputUnchanged)
{
    const auto folder = lumenara::test::makeTempFolder ("render-starts-off");
    const auto chord = writeChord (folder.getChildFile ("chord.wav"));
    const auto input = readWav (chord);

    for (const auto* name : { "Zestora", "Ruveziriz 5", "Envelope Follower" })
    {
        // Twice on a machine where nothing ran before: the first render writes the per-plugin
        // settings, the second one reads them.
        const auto root = folder.getChildFile (juce::String (name).removeCharacters (" "));
        for (int run = 0; run < 2; ++run)
        {
            const auto out = folder.getChildFile ("out.wav");
            out.deleteFile();
            // Both runs of an effect share one root, named after it without spaces, and each
            // effect has its own. Only the first run therefore starts without settings.
            const auto r = rendercli::renderWithUserRoot (root, { "--processor", name, "--no-midi", "--input", chord.getFullPathName(),
                                                                  "--seconds", "1", "--bits", "32", "-o", out.getFullPathName() });
            ASSERT_EQ (r.exitCode, 0) << name << ": " << r.output;

            // Once the stages have faded in (their 100 ms ramps, in whole blocks) the output is
            // the input, sample for sample.
            const auto audio = readWav (out);
            // Has to come before the comparison, which uses the output's length to index the input
            // as well.
            ASSERT_EQ (audio.getNumSamples(), input.getNumSamples()) << name;
            // The comparison starts at sample 6000, or 125 ms at 48 kHz: the 100 ms ramps take
            // 4800 samples, and the other 1200 leave room for rounding up to whole blocks.
            float worst = 0.0f;
            for (int c = 0; c < 2; ++c)
                for (int i = 6000; i < audio.getNumSamples(); ++i)
                    worst = juce::jmax (worst, std::abs (audio.getSample (c, i) - input.getSample (c, i)));

            EXPECT_LT (worst, 1.0e-6f) << name << ", render " << run + 1;
        }
    }
}

TEST (RenderEffectsCli, ParametersAreSetByNameInTheirOwnUnits)
{
    const auto folder = lumenara::test::makeTempFolder ("render-params");
    const auto out = folder.getChildFile ("crushed.wav");

    // Noise goes to the bottom of its range, -100 dB, because the exact count of output values
    // below leaves no room for added noise.
    const auto run = render ({ "--processor", "BitCrusher", "--param", "Bits=2", "--param", "Noise=-100", "--param", "Spread=100",
                               "--no-midi", "--tone", "440", "--seconds", "0.5", "--bits", "32", "-o", out.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // A -12 dB tone quantised to quarters takes three values once the start-up fade is over.
    const auto audio = readWav (out);
    // A set keeps each distinct sample value once, in ascending order. Filling starts at sample
    // 12000, halfway through the 0.5 s render, because levels passed through during the fade would
    // add values of their own.
    std::set<float> values;
    for (int i = 12000; i < audio.getNumSamples(); ++i)
        values.insert (audio.getSample (0, i));

    EXPECT_EQ (values.size(), 3u);
    // The first element is the lowest value and the last the highest; being exact opposites, they
    // show that the steps lie evenly around zero.
    EXPECT_EQ (*values.begin(), -*values.rbegin());

    // Parameters are applied before the listing is printed: Rate Redux shows the 4 given here,
    // while Bits and Noise show their defaults. The lower-case effect name must be found as well.
    const auto listing = render ({ "--processor", "bitcrusher", "--param", "Rate Redux=4", "--list-params" }, false);
    ASSERT_EQ (listing.exitCode, 0) << listing.output;
    EXPECT_TRUE (listing.output.contains ("3\tBits\tBits\t2 to 32\t\t16\n")) << listing.output;
    EXPECT_TRUE (listing.output.contains ("4\tRateReduction\tRate Redux\t1 to 200\t\t4\n")) << listing.output;
    EXPECT_TRUE (listing.output.contains ("2\tNoise\tNoise\t-100 to 0\tdB\t-60\n")) << listing.output;
}

TEST (RenderEffectsCli, UnknownNamesAreRefusedWithTheKnownOnes)
{
    const auto out = lumenara::test::makeTempFolder ("render-refusals").getChildFile ("x.wav").getFullPathName();

    // says is the complaint itself, names something the message must offer as help. Rows with
    // neither --processor nor --effect test the parameter against the default instrument.
    const struct { juce::StringArray args; const char* says; const char* names; } cases[] = {
        { { "--processor", "Flux Capacitor", "-o", out }, "unknown effect \"Flux Capacitor\"", "\"BitCrusher\"" },
        { { "--effect", "Flux Capacitor", "-o", out }, "unknown effect", "\"Envelope Follower\"" },
        { { "--processor", "BitCrusher", "--param", "Bitz=4", "-o", out }, "unknown parameter \"Bitz\"", "\"Rate Redux\"" },
        { { "--param", "Nope=1", "-o", out }, "unknown parameter \"Nope\"", "\"" },
        { { "--processor", "BitCrusher", "--param", "Bits=99", "-o", out }, "from 2 to 32", "Bits" },
        { { "--param", "Bits", "-o", out }, "--param needs NAME=VALUE", "Bits=8" },
    };

    for (const auto& c : cases)
    {
        const auto run = render (c.args);
        EXPECT_NE (run.exitCode, 0) << c.args.joinIntoString (" ");
        // A binary that failed to start would also give a non-zero code, -1 from runCommand(), but
        // with no output. The prefix proves that the renderer itself refused.
        EXPECT_TRUE (run.output.startsWith ("lumenara-render: ")) << run.output;
        EXPECT_TRUE (run.output.contains (c.says)) << run.output;
        EXPECT_TRUE (run.output.contains (c.names)) << run.output;
        // With the final line break trimmed, no other may remain: a refusal is a single line.
        EXPECT_EQ (run.output.trimEnd().indexOfChar ('\n'), -1) << run.output;
        // The refusal has to come before the output file is created.
        EXPECT_FALSE (juce::File (out).exists());
    }
}

TEST (RenderEffectsCli, EffectsGoIntoTheSynthesizersChainAndItsState)
{
    const auto folder = lumenara::test::makeTempFolder ("render-chain");
    const auto state = folder.getChildFile ("chain.state");

    // No --processor here, so the effects are added to the synthesizer's own chain, in the order
    // given.
    const auto run = render ({ "--effect", "BitCrusher", "--effect", "Envelope Follower", "--no-midi", "--seconds", "0.5",
                               "--save-state", state.getFullPathName(), "-o", folder.getChildFile ("a.wav").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    juce::MemoryBlock bytes;
    ASSERT_TRUE (state.loadFileAsData (bytes));
    // Relies on the state holding effect names as plain text, with the slots stored in order; the
    // byte offsets then show the order of the chain.
    const auto crusherAt = indexOfBytes (bytes, "BitCrusher");
    const auto followerAt = indexOfBytes (bytes, "Envelope Follower");
    // Needed beside the next check: a missing BitCrusher gives -1, and any position found for the
    // follower would be greater than that.
    EXPECT_GE (crusherAt, 0);
    EXPECT_GT (followerAt, crusherAt);   // the second effect took the next slot

    // No --effect this time, so the chain can only come from the saved state. The check is that
    // the state loads and renders, not how it sounds.
    const auto again = render ({ "--load-state", state.getFullPathName(), "--no-midi", "--seconds", "0.5",
                                 "-o", folder.getChildFile ("b.wav").getFullPathName() });
    EXPECT_EQ (again.exitCode, 0) << again.output;
}

} // namespace renderEffectsCliTest

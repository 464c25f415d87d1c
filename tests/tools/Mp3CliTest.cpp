// MP3 files through each way a file reaches the renderer (a clip, an input, an SFZ region's
// sample): each plays its tone at its pitch for its length, none of the encoder's delay or
// padding around it; and a preview download that holds a service's error page is refused by
// each way with what it is.

#include "RenderCli.h"

#include "support/HostileAudioFiles.h"
#include "support/Mp3Files.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace mp3CliTest
{
using rendercli::readWav;
using rendercli::render;
namespace hostile = lumenara::test::hostile;
namespace mp3 = lumenara::test::mp3;

namespace
{
    constexpr double renderRate = 48000.0;

    /** Key 69 held for three seconds at the default 120 bpm. */
    juce::File writeNote (const juce::File& file)
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0.0);
        track.addEvent (juce::MidiMessage::noteOff (1, 69), 3.0 * 960.0);
        return rendercli::writeMidi (file, track);
    }

    /** The last sample of channel 0 that is not near silence. */
    int lastAudible (const juce::AudioBuffer<float>& audio)
    {
        for (int i = audio.getNumSamples(); --i >= 0;)
            if (std::abs (audio.getSample (0, i)) > 1.0e-4f)
                return i;
        return -1;
    }

    /** A way a file reaches the renderer, the rate the render runs at, and whether the render
        lasts exactly as long as the file. */
    struct Way
    {
        const char* name;
        juce::StringArray args;
        double rate;
        bool lastsAsLongAsTheFile;
    };

    /** The file as an input (at its own rate, which an input must have), a clip and an SFZ
        region's sample (both converted to the render's rate), each rendered into out. */
    std::vector<Way> waysIn (const juce::File& file, double fileRate, const juce::File& folder, const juce::File& out)
    {
        const auto sfz = folder.getChildFile (file.getFileNameWithoutExtension() + ".sfz");
        sfz.replaceWithText ("<region> sample=" + file.getFileName() + " pitch_keycenter=69\n");
        const auto note = writeNote (folder.getChildFile ("a4.mid"));

        std::vector<Way> ways {
            { "input", { "--processor", "Gain", "--no-midi", "--input", file.getFullPathName(), "--sample-rate", juce::String ((int) fileRate), "--tail", "0" },
              fileRate, true },
            { "clip", { "--processor", "Sample Player", "--clip", file.getFullPathName(), "--seconds", "3" }, renderRate, false },
            { "sfz", { "--sfz", sfz.getFullPathName(), "--midi", note.getFullPathName(), "--seconds", "3" }, renderRate, false },
        };

        for (auto& way : ways)
            way.args.addArray ({ "--bits", "32", "-o", out.getFullPathName() });

        return ways;
    }
}

TEST (Mp3Cli, EachWayInPlaysTheToneAtItsPitchForItsLength)
{
    const auto folder = lumenara::test::makeTempFolder ("mp3-cli");
    const auto out = folder.getChildFile ("out.wav");

    for (const auto& sound : mp3::soundFiles())
    {
        for (const auto& way : waysIn (mp3::encode (folder, sound), sound.rate, folder, out))
        {
            const auto run = render (way.args);
            ASSERT_EQ (run.exitCode, 0) << sound << " as " << way.name << ": " << run.output;

            const auto audio = readWav (out);
            const auto length = (int) std::llround (sound.seconds * way.rate);

            if (way.lastsAsLongAsTheFile)
                EXPECT_EQ (audio.getNumSamples(), length) << sound << " as " << way.name;
            else
                EXPECT_NEAR (lastAudible (audio), length, way.rate / 1000.0) << sound << " as " << way.name << ": ends within a millisecond of its length";

            for (int c = 0; c < 2; ++c)
            {
                const auto expected = sound.hzOfChannel (juce::jmin (c, sound.channels - 1));
                const auto hz = mp3::frequencyOf (audio, c, length / 4, length / 2, way.rate);
                EXPECT_NEAR (mp3::centsOff (hz, expected), 0.0, 10.0) << sound << " as " << way.name << ", channel " << c;
            }

            EXPECT_TRUE (out.deleteFile());
        }
    }
}

TEST (Mp3Cli, APreviewThatHoldsAnErrorPageIsRefusedByEachWayIn)
{
    const auto folder = lumenara::test::makeTempFolder ("mp3-cli-page");
    const auto out = folder.getChildFile ("out.wav");
    const auto page = hostile::write (folder.getChildFile ("Loop 01_p.mp3"), hostile::webPage());

    for (const auto& way : waysIn (page, renderRate, folder, out))
    {
        const auto run = render (way.args);
        const auto refused = run.exitCode == 1 && ! out.exists();
        EXPECT_TRUE (refused && run.output.contains (page.getFullPathName() + ": is a web page (HTML), not audio"))
            << way.name << " (exit " << run.exitCode << "): " << run.output;
    }
}
} // namespace mp3CliTest

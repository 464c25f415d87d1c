// An Ogg Vorbis file whose setup header libvorbis cannot build a decoder from, through each way
// a file reaches the renderer (a clip, an input, an SFZ region's sample): refused with its
// reason by a render that ends by itself (it used to be killed, from a division by zero inside
// libvorbis), and a sound one plays each way.

#include "RenderCli.h"

#include "support/HostileOggFiles.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace damagedOggCliTest
{
using rendercli::readWav;
using rendercli::render;
namespace hostile = lumenara::test::hostile;
namespace hostileOgg = lumenara::test::hostileOgg;

TEST (DamagedOggCli, EachWayInRefusesAnOggLibvorbisCannotDecodeAndPlaysASoundOne)
{
    const auto folder = lumenara::test::makeTempFolder ("damaged-ogg-cli");
    const auto out = folder.getChildFile ("out.wav");
    const auto sound = hostileOgg::encode (48000);

    for (const auto* name : { "broken", "sound" })
    {
        const auto broken = juce::String (name) == "broken";
        const auto ogg = hostile::write (folder.getChildFile (juce::String (name) + ".ogg"), broken ? hostileOgg::withBrokenCodebook (sound) : sound);
        const auto sfz = folder.getChildFile (juce::String (name) + ".sfz");
        sfz.replaceWithText ("<region> sample=" + ogg.getFileName() + "\n");

        const juce::StringArray ways[] {
            { "--processor", "Sample Player", "--clip", ogg.getFullPathName(), "--seconds", "0.5" },
            { "--processor", "Reverb", "--no-midi", "--input", ogg.getFullPathName() },
            { "--sfz", sfz.getFullPathName(), "--seconds", "0.5" },
        };

        for (auto args : ways)
        {
            args.addArray ({ "-o", out.getFullPathName() });
            const auto run = render (args);

            if (broken)
            {
                EXPECT_EQ (run.exitCode, 1) << args.joinIntoString (" ") << ": " << run.output;
                EXPECT_TRUE (run.output.contains (ogg.getFullPathName() + ": is an Ogg Vorbis file whose setup header holds a codebook that cannot be decoded"))
                    << run.output;
                EXPECT_FALSE (out.exists()) << args.joinIntoString (" ");
                continue;
            }

            ASSERT_EQ (run.exitCode, 0) << args.joinIntoString (" ") << ": " << run.output;
            const auto audio = readWav (out);
            EXPECT_GT (audio.getRMSLevel (0, 0, audio.getNumSamples()), 0.001f) << args.joinIntoString (" ");
            EXPECT_TRUE (out.deleteFile());
        }
    }
}
} // namespace damagedOggCliTest

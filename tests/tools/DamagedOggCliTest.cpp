// Ogg Vorbis files whose setup header libvorbis cannot build a decoder from, and chained files
// whose later part has fewer channels than the first, through each way a file reaches the
// renderer (a clip, an input, an SFZ region's sample): refused with the reason by a render that
// ends by itself (libvorbis divided by zero, or overflowed its stack, or JUCE's reader read a
// second channel of a mono part, and the process was killed), and sound ones, chained ones
// too, play each way.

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

    const struct { const char* name; juce::MemoryBlock bytes; const char* refusal; } files[] {
        { "broken", hostileOgg::withBrokenCodebook (sound), "is an Ogg Vorbis file whose setup header's codebook 0 cannot be decoded" },
        { "huge", hostileOgg::withCodebookAdded (sound, 20), "has 1048576 entries" },   // overflowed the stack
        { "mono-after-stereo", hostileOgg::chain (sound, hostileOgg::encode (24000, 1)),
          "is a chained Ogg file whose part 2 has fewer channels (1) than part 1 (2)" },
        { "sound", sound, nullptr },
        { "sound-chained", hostileOgg::chain (sound, hostileOgg::encode (24000)), nullptr },
    };

    for (const auto& f : files)
    {
        const auto ogg = hostile::write (folder.getChildFile (juce::String (f.name) + ".ogg"), f.bytes);
        const auto sfz = folder.getChildFile (juce::String (f.name) + ".sfz");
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

            if (f.refusal != nullptr)
            {
                EXPECT_EQ (run.exitCode, 1) << args.joinIntoString (" ") << ": " << run.output;
                EXPECT_TRUE (run.output.contains (ogg.getFullPathName() + ": is a") && run.output.contains (f.refusal)) << run.output;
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

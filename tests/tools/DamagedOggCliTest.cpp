// Ogg Vorbis files whose setup header libvorbis cannot build a decoder from, through each way a
// file reaches the renderer (a clip, an input, an SFZ region's sample): refused with the reason
// by a render that ends by itself (libvorbis divided by zero, or overflowed its stack, and the
// process was killed), and a sound one plays each way.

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
        { "broken", hostileOgg::withBrokenCodebook (sound), "setup header's codebook 0 cannot be decoded" },
        { "huge", hostileOgg::withCodebookAdded (sound, 20), "has 1048576 entries" },   // overflowed the stack
        { "sound", sound, nullptr },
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
                EXPECT_TRUE (run.output.contains (ogg.getFullPathName() + ": is an Ogg Vorbis file whose ") && run.output.contains (f.refusal))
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

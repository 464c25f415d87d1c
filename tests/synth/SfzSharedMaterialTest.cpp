// Real SFZ instruments written outside this project (see the README beside them): they use
// headers and opcodes this synthesizer does not know, sample paths that do not exist here,
// and Windows path separators.

#include "synth/SfzInstrument.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace sfzSharedMaterialTest
{
namespace
{
    // An empty path gives the sfz folder itself, which the first test searches for the files it
    // must cover.
    juce::File material (const juce::String& path) { return lumenara::test::getSharedTestData ("sfz/" + path); }

    // Reading comes first, since parsing works on the tree it leaves. Neither step's outcome is
    // looked at here: a load that goes wrong shows in the number of sounds and the messages.
    struct Loaded
    {
        explicit Loaded (const juce::File& file)
        {
            instrument.readSFZFile (file);
            instrument.parseSFZValueTree (instrument.getSFZTree(), file);
        }

        // The index is not checked, so i must be below numSounds(). The instrument's list holds
        // the sound: keep the Loaded while using the reference.
        const ZL_SamplerSound& sound (int i) const { return *instrument.getSoundList().getObjectPointerUnchecked (i); }
        int numSounds() const                      { return instrument.getSoundList().size(); }

        SfzInstrument instrument;
    };
}

TEST (SfzSharedMaterial, EveryFileLoadsAndNamesWhatIsMissing)
{
    // A region whose sample is not found makes a message instead of a sound: groups_avl.sfz gives
    // five messages and nothing to play.
    const struct { const char* file; int sounds, messages; } expected[] = {
        { "basic_hierarchy.sfz",            8, 0 },
        { "basic_hierarchy_antislash.sfz",  8, 0 },
        { "case_insensitive.sfz",           4, 0 },   // the names' case differs from the files'
        { "default_path.sfz",               3, 1 },   // a default path is a folder, not a name prefix
        { "default_path_generator.sfz",     0, 1 },
        { "default_path_reset.sfz",         1, 0 },
        { "groups_avl.sfz",                 0, 5 },
        { "kick.sfz",                       1, 0 },
        { "looped_regions.sfz",             3, 0 },
        { "off_by.sfz",                     4, 0 },
        { "off_mode.sfz",                   3, 0 },
        { "Regions/regions_bad.sfz",        2, 2 },
        { "Regions/regions_many.sfz",       3, 0 },
        { "Regions/regions_one.sfz",        1, 0 },
        { "Regions/regions_opcodes.sfz",    1, 0 },
        { "Regions/underscore_opcodes.sfz", 1, 0 },
    };

    // The search goes into subfolders, hence the Regions/ rows. Only the number of files is
    // compared, so a file added to the folder fails here until it has a row.
    const auto all = material ({}).findChildFiles (juce::File::findFiles, true, "*.sfz");
    EXPECT_EQ (all.size(), (int) std::size (expected)) << "every file of the material has its expectation here";

    for (const auto& e : expected)
    {
        const auto file = material (e.file);
        Loaded loaded (file);
        const auto messages = loaded.instrument.getMessages();

        EXPECT_EQ (loaded.numSounds(), e.sounds) << e.file << "\n" << messages.joinIntoString ("\n");
        EXPECT_EQ (messages.size(), e.messages) << e.file << "\n" << messages.joinIntoString ("\n");

        // A message starts with the file's bare name, without its folder, then the region; the
        // slash shows that it names a path too.
        for (const auto& m : messages)
            EXPECT_TRUE (m.startsWith (file.getFileName() + ", region ") && m.containsChar ('/')) << m;

        for (int i = 0; i < loaded.numSounds(); ++i)
            EXPECT_GT (loaded.sound (i).getLength(), 0) << e.file << " " << i;
    }
}

TEST (SfzSharedMaterial, MissingSamplesAreNamed)
{
    Loaded loaded (material ("Regions/regions_bad.sfz"));
    // The sample is expected beside the SFZ file, in Regions. The table above holds how many
    // messages there are; here each must carry the full path.
    const auto expectedPath = material ("Regions/nonexistent.wav").getFullPathName();

    for (const auto& m : loaded.instrument.getMessages())
        EXPECT_TRUE (m.contains (expectedPath)) << m;
}

TEST (SfzSharedMaterial, BackSlashPathsFindTheSameSamples)
{
    Loaded forward (material ("basic_hierarchy.sfz"));
    Loaded backward (material ("basic_hierarchy_antislash.sfz"));
    ASSERT_EQ (forward.numSounds(), backward.numSounds());

    // One root key for each of the eight sounds the table expects of both files. The loop runs
    // over the sounds, so a region added to the material needs its entry here.
    const int roots[] = { 60, 61, 50, 51, 40, 41, 30, 31 };

    for (int i = 0; i < forward.numSounds(); ++i)
    {
        EXPECT_EQ (forward.sound (i).getRootKey(), roots[i]);
        EXPECT_EQ (backward.sound (i).getRootKey(), roots[i]);
        EXPECT_EQ (forward.sound (i).getLength(), backward.sound (i).getLength());
    }

    // Group values reach their regions; global and master values do not.
    EXPECT_EQ (forward.sound (0).getRegionTree()["delay"].toString(), "67");
    // A delay other than sound 0's shows that a region takes the value of its own group.
    EXPECT_EQ (forward.sound (7).getRegionTree()["delay"].toString(), "36");
    EXPECT_FALSE (forward.sound (0).getRegionTree().hasProperty ("width"));
    EXPECT_FALSE (forward.sound (0).getRegionTree().hasProperty ("pan"));
}

TEST (SfzSharedMaterial, KickIsConvertedToTheInternalRate)
{
    Loaded loaded (material ("kick.sfz"));
    ASSERT_EQ (loaded.numSounds(), 1);

    // kick.wav: 44012 frames at 44.1 kHz.
    EXPECT_EQ (loaded.sound (0).getLength(), (int) std::ceil (44012.0 * 96000.0 / 44100.0));
    // 2000 frames at 96 kHz are about the first 21 ms: a buffer of the right length that starts
    // silent does not pass.
    EXPECT_GT (loaded.sound (0).renderAtRate (96000.0).getMagnitude (0, 0, 2000), 0.1f);
    EXPECT_EQ (loaded.sound (0).getKeys().countNumberOfSetBits(), 128);
}

TEST (SfzSharedMaterial, LoopsFromTheFileAndFromOpcodes)
{
    Loaded loaded (material ("looped_regions.sfz"));
    ASSERT_EQ (loaded.numSounds(), 3);

    // Frames of the file are divided by this ratio to give internal ones. With 44100 / 96000 =
    // 0.459375, the loop start 77554 becomes 168825.03, cut to 168825.
    const auto ratio = static_cast<double> (loaded.instrument.getSampleRateRatio());
    const auto fullLength = (int) std::ceil (186582.0 * 96000.0 / 44100.0);

    // looped_flute.wav carries a sampler loop from 77554 to 186581, its last frame.
    const auto& fromFile = loaded.sound (0);
    EXPECT_EQ (fromFile.getLoopMode(), ZL_SamplerSound::loopContinuous);
    EXPECT_EQ (fromFile.getLoopStart(), (int) (77554.0 / ratio));
    // The file names the last frame inside the loop, while getLoopEnd() is one past it, hence
    // 186582 and not 186581. The end is cut down (406164.9 to 406164) where a full length is
    // rounded up (406165), so a looped sound, which stops at its loop end, is one frame shorter
    // than the whole file.
    EXPECT_EQ (fromFile.getLoopEnd(), (int) (186582.0 / ratio));
    EXPECT_EQ (fromFile.getLength(), fromFile.getLoopEnd());

    const auto& noLoop = loaded.sound (1);
    EXPECT_EQ (noLoop.getLoopMode(), ZL_SamplerSound::noLoop);
    EXPECT_EQ (noLoop.getLength(), fullLength);

    const auto& ownLoop = loaded.sound (2);
    EXPECT_EQ (ownLoop.getLoopMode(), ZL_SamplerSound::loopContinuous);
    // Cut down as well: 4 / 0.459375 = 8.7 gives 8, and 124 gives 269.9, so 269.
    EXPECT_EQ (ownLoop.getLoopStart(), (int) (4.0 / ratio));
    EXPECT_EQ (ownLoop.getLoopEnd(), (int) (124.0 / ratio));
}

TEST (SfzSharedMaterial, UnknownOpcodesStayInTheRegion)
{
    Loaded loaded (material ("off_by.sfz"));
    ASSERT_EQ (loaded.numSounds(), 4);
    EXPECT_EQ (loaded.sound (0).getRegionTree()["off_mode"].toString(), "fast");
    EXPECT_EQ (loaded.sound (0).getRootKey(), 63);
    EXPECT_EQ (loaded.sound (1).getRootKey(), 64);
}

} // namespace sfzSharedMaterialTest

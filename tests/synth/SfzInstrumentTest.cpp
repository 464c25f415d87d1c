/*
 * Drives an SFZ instrument reader with small audio and text files written into a temporary folder,
 * and checks the sounds, the value tree and the messages that come out. The path is the same in
 * nearly all tests: a read call turns an SFZ text or a stored bank into a tree, then a parse call
 * walks that tree with the file it came from and cuts one sound from each usable region. The read
 * has to come first, because the walk takes its result. Lengths are expected in frames at the
 * internal rate of 96 kHz, whatever the rate of the audio file. Tests that run a table of cases
 * mostly build a new instrument per row, so that sounds and messages of one row cannot satisfy the
 * next.
 */
#include "synth/SfzInstrument.h"
#include "SynthTestFiles.h"
#include "support/Mp3Files.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace sfzInstrumentTest
{
using synthtest::writeText;
using synthtest::writeWav;
namespace mp3 = lumenara::test::mp3;

namespace
{
    // Default content for the audio files, for tests where lengths, keys or paths matter and the
    // signal does not. The arguments are the channel and the frame.
    float silence (int, int) { return 0.0f; }

    // GoogleTest builds a new fixture object for each test, so the shared instrument starts out
    // without sounds or messages left by another test.
    class SfzInstrumentTest : public ::testing::Test
    {
    protected:
        juce::File folder = lumenara::test::makeTempFolder ("sfz");
        SfzInstrument instrument;

        juce::File sfz (const juce::String& text, const juce::String& name = "instrument.sfz")
        {
            return writeText (folder.getChildFile (name), text);
        }

        // Writes one channel, whatever the value function does with its channel argument; tests
        // that look at a second channel of a rendered sound therefore see what the instrument made
        // of a mono file.
        juce::File wav (const juce::String& path, double rate, int frames, synthtest::FrameValue value = silence,
                        const juce::StringPairArray& metadata = {})
        {
            return writeWav (folder.getChildFile (path), rate, frames, 1, value, metadata);
        }

        /** A 16-bit mono AIFF file of silence through JUCE's writer, which writes MARK and
            INST chunks from the metadata. */
        juce::File aiff (const juce::String& path, double rate, int frames, const juce::StringPairArray& metadata)
        {
            const auto file = folder.getChildFile (path);
            // A juce::FileOutputStream on an existing file starts writing at its end, so an older
            // file of this name has to go first.
            file.deleteFile();
            // The writer takes over the stream and completes the file when it is destroyed on
            // leaving this function, so the caller gets a finished file.
            std::unique_ptr<juce::AudioFormatWriter> writer (juce::AiffAudioFormat().createWriterFor (new juce::FileOutputStream (file), rate,
                                                                                                      1, 16, metadata, 0));
            juce::AudioBuffer<float> audio (1, frames);
            audio.clear();
            // EXPECT rather than ASSERT, because a fatal GoogleTest assertion returns without a
            // value and cannot be used in a function that returns a file. The null test stands
            // first, so a failed writer is reported and not dereferenced.
            EXPECT_TRUE (writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, frames)) << path;
            return file;
        }

        // Reads the text into the instrument's tree, then walks the tree. The file is passed again
        // to the walk, since sample paths are resolved from its folder. Nothing is cleared here: a
        // test that loads repeatedly into the same instrument calls clearSounds() first.
        void load (const juce::File& file)
        {
            instrument.readSFZFile (file);
            instrument.parseSFZValueTree (instrument.getSFZTree(), file);
        }

        int numSounds() const                    { return instrument.getSoundList().size(); }
        // The index is not checked, so a test has to establish the number of sounds with a fatal
        // assertion before it calls this.
        const ZL_SamplerSound& sound (int i) const { return *instrument.getSoundList().getObjectPointerUnchecked (i); }
        juce::String messages() const            { return instrument.getMessages().joinIntoString ("\n"); }

        /** Reads an instrument of one region from instFolder: with problem null it plays one
            sound (of length frames, unless 0) and says nothing, else it plays none and its
            messages name the problem. */
        static void expectOneRegion (const juce::File& instFolder, const juce::String& defaultPath, const juce::String& sample,
                                     const char* problem, int length = 0)
        {
            SfzInstrument fresh;
            const auto file = writeText (instFolder.getChildFile ("i.sfz"), "<control> default_path=" + defaultPath
                                                                              + "\n<region> sample=" + sample);
            fresh.readSFZFile (file);
            fresh.parseSFZValueTree (fresh.getSFZTree(), file);

            const auto said = fresh.getMessages().joinIntoString ("\n");
            const auto what = defaultPath + " + " + sample + ": " + said;

            if (problem == nullptr)
            {
                // Fatal, because getFirst() below needs a sound to exist. It leaves just this
                // function, so a caller's loop still goes on to its next row.
                ASSERT_EQ (fresh.getSoundList().size(), 1) << what;
                if (length > 0)
                    EXPECT_EQ (fresh.getSoundList().getFirst()->getLength(), length) << what;
                EXPECT_EQ (said, "") << what;
            }
            else
            {
                EXPECT_EQ (fresh.getSoundList().size(), 0) << what;
                EXPECT_TRUE (said.contains (problem)) << what;
            }
        }
    };

    // A plain int is enough for the count: the test delivers pending changes itself with
    // dispatchPendingMessages(), so the callback runs on the test's own thread.
    struct ChangeCounter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    };
}

TEST_F (SfzInstrumentTest, CutsEachRegionInInternalFrames)
{
    // Expected lengths are source frames times 96000 / rate, rounded up. Offset 22050 of 44100
    // frames leaves 22050, which become 48000. With offset 24000 and end 48000 at 48 kHz, 24000
    // frames are left and double to 48000, so "end" is the first frame not played. One frame at
    // 22050 Hz would be 4.35 frames and takes 5.
    const struct { double rate; int frames; const char* pairs; int soundFrames; } cases[] = {
        { 44100.0, 44100, "",                          96000 },
        { 44100.0, 44100, "offset=22050",              48000 },
        { 48000.0, 96000, "offset=24000 end=48000",    48000 },
        { 96000.0, 1000,  "",                          1000 },
        { 22050.0, 1,     "",                          5 },
    };

    for (const auto& c : cases)
    {
        // Each row rewrites a.wav under the same name, so a new instrument is needed to read it
        // afresh and to hold exactly one sound.
        SfzInstrument fresh;
        wav ("a.wav", c.rate, c.frames);
        const auto file = sfz (juce::String ("<region> sample=a.wav ") + c.pairs);
        fresh.readSFZFile (file);
        fresh.parseSFZValueTree (fresh.getSFZTree(), file);

        ASSERT_EQ (fresh.getSoundList().size(), 1) << c.pairs << fresh.getMessages().joinIntoString (" ");
        EXPECT_EQ (fresh.getSoundList()[0]->getLength(), c.soundFrames) << c.rate << " " << c.pairs;
        // The ratio is the file's rate over the internal one, so it is below 1 for files that have
        // to be stretched: 44100 / 96000 = 0.459375.
        EXPECT_EQ (fresh.getSampleRateRatio(), static_cast<float> (c.rate / 96000.0)) << c.rate;
    }

    // The whole file, kept at its own rate: 44100 frames at 44.1 kHz are one second at 96 kHz.
    wav ("b.wav", 44100.0, 44100);
    // Loads audio directly, with no region and no tree, to look at the sample itself: its frame
    // count stays that of the file, and the 96 kHz length is derived from it.
    instrument.loadAudioToBuffer (folder.getChildFile ("b.wav"), {});
    ASSERT_NE (instrument.getCurrentSample(), nullptr);
    EXPECT_EQ (instrument.getCurrentSample()->getNumSourceFrames(), 44100);
    EXPECT_EQ (instrument.getCurrentSample()->getLengthAt96k(), 96000);
    EXPECT_EQ (instrument.getSampleRateRatio(), 44100.0f / 96000.0f);
}

TEST_F (SfzInstrumentTest, ConversionKeepsTimeAndTheOffsetCountsOnce)
{
    // A ramp holds its own time: each converted frame must hold the time it stands for.
    wav ("ramp.wav", 44100.0, 44100, [] (int, int i) { return static_cast<float> (i) / 44100.0f; });
    // Frame i holds i / 44100, its own time in seconds. Offset 22050 therefore starts the second
    // sound at the value 0.5; an offset applied twice would start it at 1.0, and one that was
    // ignored at 0.
    load (sfz ("<region> sample=ramp.wav\n<region> sample=ramp.wav offset=22050"));
    ASSERT_EQ (numSounds(), 2) << messages();

    const auto whole = sound (0).renderAtRate (96000.0);
    const auto secondHalf = sound (1).renderAtRate (96000.0);

    // The second sound is 48000 frames long, so 47000 still lies inside it. At frame 30000 the
    // whole file must read 0.3125 and the second half 0.8125.
    for (const auto frame : { 200, 1000, 30000, 47000 })
    {
        EXPECT_NEAR (whole.getSample (0, frame), frame / 96000.0f, 1.0e-4f) << frame;
        // The file is mono, so the second rendered channel has to carry the same signal as the
        // first.
        EXPECT_NEAR (whole.getSample (1, frame), frame / 96000.0f, 1.0e-4f) << frame;
        EXPECT_NEAR (secondHalf.getSample (0, frame), 0.5f + frame / 96000.0f, 1.0e-4f) << frame;
    }
}

TEST_F (SfzInstrumentTest, HeadersGroupsAndInheritance)
{
    wav ("a.wav", 96000.0, 1000);
    // Five headers look like regions, but four sounds are expected: header names are
    // case-sensitive, and <Region> is passed over without a message. A <control> or <global> in
    // the middle does not end the running group, so the regions after them keep lokey=50.
    load (sfz ("<group> pitch_keycenter=60 lokey=50\n"
               "<region> sample=a.wav pitch_keycenter=62\n"
               "<control>\n"
               "<region> sample=a.wav\n"
               "<global> hikey=70\n"
               "<region> sample=a.wav\n"
               "<Region> sample=a.wav\n"
               "<master> lokey=10\n"
               "<group> hikey=80\n"
               "<region> sample=a.wav\n"));

    ASSERT_EQ (numSounds(), 4) << messages();

    // The third row still ends at 127, so hikey=70 of the <global> is not inherited. The last
    // starts at 0: the new <group> has dropped the old group's lokey=50, and lokey=10 of the
    // <master> is not passed on either.
    const struct { int root, low, high; } expected[] = { { 62, 50, 127 }, { 60, 50, 127 }, { 60, 50, 127 }, { 60, 0, 80 } };

    // The key set is checked by its first and last bit, which are the lowest and highest note that
    // the sound answers to.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (sound (i).getRootKey(), expected[i].root) << i;
        EXPECT_EQ (sound (i).getKeys().findNextSetBit (0), expected[i].low) << i;
        EXPECT_EQ (sound (i).getKeys().getHighestBit(), expected[i].high) << i;
    }

    // The walk writes inherited values into the tree's regions, which the sounds share.
    EXPECT_EQ (sound (1).getRegionTree()["lokey"].toString(), "50");
    // Comparing two juce::ValueTree objects asks whether they refer to the same node, not whether
    // their contents match, so this proves the sharing. The headers are siblings in file order:
    // group 0, region 1, control 2 and the second region 3.
    EXPECT_EQ (sound (1).getRegionTree(), instrument.getSFZTree().getChild (3));
    EXPECT_EQ (messages(), "");
}

TEST_F (SfzInstrumentTest, ADrumKitWrittenWithKeyPlaysOneDrumPerKey)
{
    wav ("a.wav", 96000.0, 1000);
    // "key" stands for root, lowest and highest key at once, and more specific values then replace
    // parts of it. The fourth region takes key=40 from its group but sets lokey=39 itself, giving
    // root 40 and the range 39 to 40. The fifth sets key=42, which replaces all three values of
    // its group, while the sixth has nothing of its own and takes 41 to 50 with root 45.
    load (sfz ("<region> sample=a.wav key=36\n"
               "<region> sample=a.wav key=38\n"
               "<group> key=40\n"
               "<region> sample=a.wav\n"
               "<region> sample=a.wav lokey=39\n"
               "<group> lokey=41 hikey=50 pitch_keycenter=45\n"
               "<region> sample=a.wav key=42\n"
               "<region> sample=a.wav\n"));

    ASSERT_EQ (numSounds(), 6) << messages();

    // A region's own opcodes win over its group's, its own "key" over the group's range.
    const struct { int root, low, high; } expected[] = { { 36, 36, 36 }, { 38, 38, 38 }, { 40, 40, 40 },
                                                         { 40, 39, 40 }, { 42, 42, 42 }, { 45, 41, 50 } };

    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (sound (i).getRootKey(), expected[i].root) << i;
        EXPECT_EQ (sound (i).getKeys().findNextSetBit (0), expected[i].low) << i;
        EXPECT_EQ (sound (i).getKeys().getHighestBit(), expected[i].high) << i;
    }

    // Neighbouring drums must not sound on each other's keys, which would happen if "key" set the
    // root but left the range open.
    EXPECT_TRUE (sound (0).appliesToNote (36));
    EXPECT_FALSE (sound (0).appliesToNote (38));
    EXPECT_FALSE (sound (1).appliesToNote (36));
}

TEST_F (SfzInstrumentTest, SamplePathsOfAnSfzFileAreReadWhereTheyPoint)
{
    // SFZ libraries keep their samples beside the instrument, below it, in a sibling folder or
    // at an absolute place; the user's instrument reads them all.
    const auto inst = folder.getChildFile ("inst");
    const auto sibling = folder.getChildFile ("Samples");
    writeWav (inst.getChildFile ("Samples/Sub/a.wav"), 96000.0, 500, 1, silence);
    writeWav (inst.getChildFile ("x.wav"), 96000.0, 500, 1, silence);
    writeWav (sibling.getChildFile ("c4.wav"), 96000.0, 500, 1, silence);
    // Makes inst/link point to the sibling folder, for the row that reaches its sample through a
    // link. An instrument file of the user may follow it; the stored bank further down may not.
    ASSERT_TRUE (sibling.createSymbolicLink (inst.getChildFile ("link"), true));

    // Backslashes count as folder separators. The row with the sibling's full path as default path
    // has no slash at its end, so the join has to supply one. Its raw pointer stays valid because
    // the File object that holds the string outlives the table. The drive letter row finds no
    // file, and its message shows the path with forward slashes.
    const struct { const char* defaultPath; juce::String sample; const char* problem; } cases[] = {
        { "",                "Samples\\Sub\\a.wav",          nullptr },
        { "Samples\\Sub\\",  "a.wav",                       nullptr },
        { "Samples/Sub/",    "..\\..\\x.wav",               nullptr },
        { "",                "../Samples/c4.wav",           nullptr },
        { "",                "..\\Samples\\c4.wav",          nullptr },
        { "../Samples/",     "c4.wav",                      nullptr },
        { "",                sibling.getChildFile ("c4.wav").getFullPathName(), nullptr },
        { sibling.getFullPathName().toRawUTF8(), "c4.wav", nullptr },
        { "",                "link/c4.wav",                 nullptr },
        { "",                "C:\\nowhere\\c4.wav",          "/nowhere/c4.wav" },
        { "",                "missing.wav",                 "not found" },
    };

    for (const auto& c : cases)
        expectOneRegion (inst, c.defaultPath, c.sample, c.problem);
}

TEST_F (SfzInstrumentTest, SampleNamesThatDifferInLetterCaseFindTheOneFileTheyMean)
{
    // Libraries written where letter case does not count: each folder and the file are
    // matched ignoring case when the path as written does not exist; an exact name wins, and
    // a name that two files match alike is refused.
    const auto inst = folder.getChildFile ("inst");
    // The four files differ in length, so the length of the resulting sound tells which file was
    // opened.
    writeWav (inst.getChildFile ("Samples/Piano/C4.wav"), 96000.0, 300, 1, silence);
    writeWav (inst.getChildFile ("Samples/Piano/d4.wav"), 96000.0, 400, 1, silence);
    writeWav (inst.getChildFile ("Twins/kick.wav"), 96000.0, 500, 1, silence);
    // The two names differ in case alone, so this test needs a file system that keeps them apart;
    // elsewhere the second write would hit the first file.
    writeWav (inst.getChildFile ("Twins/KICK.wav"), 96000.0, 700, 1, silence);

    // "twins/kick.wav" shows that each part of the path is matched on its own: the folder is found
    // by ignoring case, then the exact file name wins over KICK.wav. "Twins/Kick.wav" equals
    // neither name exactly and fits both, so it is refused instead of picking one.
    const struct { const char* defaultPath; const char* sample; int length; const char* problem; } cases[] = {
        { "",                "samples/piano/c4.wav",   300, nullptr },
        { "SAMPLES\\PIANO\\", "D4.WAV",                 400, nullptr },
        { "samples/",        "Piano/../PIANO/C4.wav",  300, nullptr },
        { "",                "Twins/KICK.wav",         700, nullptr },
        { "",                "twins/kick.wav",         500, nullptr },
        { "",                "Twins/Kick.wav",         0,   "more than one name" },
        { "",                "samples/piano/e4.wav",   0,   "not found" },
    };

    for (const auto& c : cases)
        expectOneRegion (inst, c.defaultPath, c.sample, c.problem, c.length);
}

TEST_F (SfzInstrumentTest, SamplePathsOfAStoredBankStayInsideItsFolder)
{
    // A bank may come from the online service: its names never reach files outside its folder.
    const auto bankFolder = folder.getChildFile ("bank");
    const auto outside = folder.getChildFile ("outside");
    writeWav (bankFolder.getChildFile ("in.wav"), 96000.0, 500, 1, silence);
    writeWav (outside.getChildFile ("o.wav"), 96000.0, 500, 1, silence);
    // By its text, link/o.wav lies inside the bank's folder, and yet it leads outside; comparing
    // path strings alone would let it pass.
    ASSERT_TRUE (outside.createSymbolicLink (bankFolder.getChildFile ("link"), true));

    // Matching that ignores letter case works for banks too, as IN.WAV shows. LINK/o.wav joins
    // both rules: the link has to be recognised after the name has been matched to the real folder
    // entry, not just in the path as written.
    const struct { const char* defaultPath; juce::String sample; const char* refusal; } cases[] = {
        { "",            "in.wav",                         nullptr },
        { "",            "../outside/o.wav",               "leaves the instrument's folder" },
        { "",            "..\\outside\\o.wav",              "leaves the instrument's folder" },
        { "",            outside.getChildFile ("o.wav").getFullPathName(), "absolute" },
        { "",            "C:\\outside\\o.wav",              "absolute" },
        { "../outside/", "o.wav",                          "default path" },
        { "",            "link/o.wav",                     "through a link" },
        { "",            "IN.WAV",                         nullptr },
        { "",            "LINK/o.wav",                     "through a link" },
    };

    for (const auto& c : cases)
    {
        // Builds the tree by hand and stores it in JUCE's binary form, as readSampleBankFile()
        // expects it, with the control node ahead of the region it applies to.
        juce::ValueTree bank ("SFZPreset");
        bank.appendChild (juce::ValueTree ("control").setProperty ("default_path", c.defaultPath, nullptr), nullptr);
        bank.appendChild (juce::ValueTree ("region").setProperty ("sample", c.sample, nullptr), nullptr);

        const auto file = bankFolder.getChildFile ("Bank");
        {
            // The old file is deleted because the stream would append to the previous row's bank.
            // The inner block closes the stream, so all bytes are on disk before the bank is read.
            file.deleteFile();
            juce::FileOutputStream out (file);
            bank.writeToStream (out);
        }

        SfzInstrument fresh;
        ASSERT_TRUE (fresh.readSampleBankFile (file));
        fresh.parseSFZValueTree (fresh.getSFZTree(), file);

        const auto said = fresh.getMessages().joinIntoString ("\n");
        const auto what = juce::String (c.defaultPath) + " + " + c.sample + ": " + said;

        if (c.refusal == nullptr)
        {
            EXPECT_EQ (fresh.getSoundList().size(), 1) << what;
        }
        else
        {
            EXPECT_EQ (fresh.getSoundList().size(), 0) << what;
            EXPECT_TRUE (said.contains (c.refusal)) << what;
            // The message also has to name the bank file, so that the user can tell which bank was
            // refused.
            EXPECT_TRUE (said.contains ("Bank")) << what;
        }
    }
}

TEST_F (SfzInstrumentTest, PathsLongerThanTheSystemOpensAreRefusedWithAMessage)
{
    // Tens of thousands of names in a sample path or a default path, in an SFZ file or a
    // stored bank: refused by their length, with a message, before any folder is looked at.
    // A long path that the system can open still plays.
    writeWav (folder.getChildFile ("x.wav"), 96000.0, 500, 1, silence);

    // Two characters per name: 50000 names make a path of 100000 characters.
    const auto names = [] (int n) { return juce::String::repeatedString ("a/", n); };
    // 580 times 7 characters plus "x.wav" is 4065 characters, close to the 4096 bytes that Linux
    // allows for a path. No folder "Sub" is created here, so the row plays only if each "Sub/.."
    // is cancelled out before the file is opened.
    const auto nearTheLimit = juce::String::repeatedString ("Sub/../", 580) + "x.wav";

    // The climbing sample would shrink to plain x.wav once its ".." parts were resolved, but it is
    // refused by its length as written. Rows with a long default path have 20 regions, since each
    // of them meets that path again and none may play.
    const struct { const char* name; bool bank; juce::String defaultPath, sample; int regions; bool plays; } cases[] = {
        { "sample of 50 000 names",        false, "",              names (50000) + "x.wav",                                  1,  false },
        { "sample climbing 10 000 times",  false, "",              juce::String::repeatedString ("a/../", 10000) + "x.wav", 1,  false },
        { "default path of 20 000 names",  false, names (20000),   "x.wav",                                                 20, false },
        { "bank sample of 20 000 names",   true,  "",              names (20000) + "x.wav",                                 1,  false },
        { "bank default path of 20 000",   true,  names (20000),   "x.wav",                                                 20, false },
        { "sample near the limit",         false, "",              nearTheLimit,                                            1,  true },
        { "bank sample near the limit",    true,  "",              nearTheLimit,                                            1,  true },
    };

    for (const auto& c : cases)
    {
        SfzInstrument fresh;
        juce::File file;

        if (c.bank)
        {
            juce::ValueTree bank ("SFZPreset");
            // A row without a default path gets no control node at all, as the text branch writes
            // no <control> header for it.
            if (c.defaultPath.isNotEmpty())
                bank.appendChild (juce::ValueTree ("control").setProperty ("default_path", c.defaultPath, nullptr), nullptr);
            for (int i = 0; i < c.regions; ++i)
                bank.appendChild (juce::ValueTree ("region").setProperty ("sample", c.sample, nullptr), nullptr);

            file = folder.getChildFile ("Bank");
            file.deleteFile();
            {
                juce::FileOutputStream out (file);
                bank.writeToStream (out);
            }
            ASSERT_TRUE (fresh.readSampleBankFile (file)) << c.name;
        }
        else
        {
            auto text = c.defaultPath.isEmpty() ? juce::String() : "<control> default_path=" + c.defaultPath + "\n";
            for (int i = 0; i < c.regions; ++i)
                text << "<region> sample=" << c.sample << "\n";

            file = writeText (folder.getChildFile ("deep.sfz"), text);
            fresh.readSFZFile (file);
        }

        fresh.parseSFZValueTree (fresh.getSFZTree(), file);
        const auto said = fresh.getMessages().joinIntoString ("\n");

        if (c.plays)
        {
            EXPECT_EQ (fresh.getSoundList().size(), 1) << c.name << ": " << said;
            EXPECT_EQ (said, "") << c.name;
        }
        else
        {
            EXPECT_EQ (fresh.getSoundList().size(), 0) << c.name;
            // The message may quote a path of many thousand characters, so the failure output is
            // cut to the first 2000.
            EXPECT_TRUE (said.contains ("bytes long") && said.contains (file.getFileName())) << c.name << ": " << said.substring (0, 2000);
        }
    }
}

TEST_F (SfzInstrumentTest, MissingAndUnusableSamplesAreReportedAndSkipped)
{
    wav ("a.wav", 96000.0, 500);
    // A proper WAV file that holds no frames, in contrast to text.wav below, which is no audio
    // file at all. The two take different ways to fail.
    wav ("empty.wav", 44100.0, 0);
    writeText (folder.getChildFile ("text.wav"), "not audio");

    // Region 1 has no sample and nothing has been read before it, so it is reported. Region 4 has
    // none either, but a.wav is still the last audio read, because the missing gone.wav in between
    // does not replace it: offset 100 of 500 frames leaves 400. Region 7 starts at frame 500 of
    // 500 and selects nothing.
    load (sfz ("<region> lokey=1 hikey=1\n"
               "<region> sample=a.wav lokey=10 hikey=10\n"
               "<region> sample=gone.wav lokey=20 hikey=20\n"
               "<region> lokey=30 hikey=30 offset=100\n"
               "<region> sample=empty.wav\n"
               "<region> sample=text.wav\n"
               "<region> sample=a.wav offset=500\n"));

    // Regions without a sample of their own are cut from the audio read last.
    ASSERT_EQ (numSounds(), 2) << messages();
    EXPECT_EQ (sound (0).getKeys().findNextSetBit (0), 10);
    EXPECT_EQ (sound (1).getKeys().findNextSetBit (0), 30);
    EXPECT_EQ (sound (1).getLength(), 400);

    const auto said = instrument.getMessages();
    // Five of the seven regions fail, with one message each, in file order. Regions are counted
    // from 1 and skipped ones count too, which is why the last is "region 7".
    ASSERT_EQ (said.size(), 5) << messages();
    EXPECT_TRUE (said[0].contains ("region 1")) << said[0];
    EXPECT_TRUE (said[1].contains (folder.getChildFile ("gone.wav").getFullPathName())) << said[1];
    EXPECT_TRUE (said[2].contains ("empty.wav") && said[2].contains ("no audio frames")) << said[2];
    EXPECT_TRUE (said[3].contains ("text.wav")) << said[3];
    EXPECT_TRUE (said[4].contains ("region 7") && said[4].contains ("select no audio")) << said[4];

    // Reading reports; it never deletes what the user owns.
    EXPECT_TRUE (folder.getChildFile ("empty.wav").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("text.wav").existsAsFile());
}

TEST_F (SfzInstrumentTest, Mp3SamplesHoldTheirWholeToneAtTheFilesRate)
{
    // Every frame of the tone and no more (no encoder delay or padding), in both channels of
    // a stereo file, at the file's own rate.
    for (const auto& s : mp3::soundFiles())
    {
        SfzInstrument fresh;
        mp3::encode (folder, s);
        const auto file = sfz (juce::String ("<region> sample=") + s.fileName);
        fresh.readSFZFile (file);
        fresh.parseSFZValueTree (fresh.getSFZTree(), file);
        ASSERT_EQ (fresh.getSoundList().size(), 1) << s << ": " << fresh.getMessages().joinIntoString (" ");

        const auto& region = *fresh.getSoundList()[0];
        const auto* sample = region.getSample();
        EXPECT_EQ (sample->getNumSourceFrames(), s.frames()) << s;
        EXPECT_EQ (sample->getSourceRate(), s.rate) << s;
        EXPECT_EQ (sample->getNumChannels(), s.channels) << s;
        // Rounds up, like the lengths in the first test, so that a last partial frame is kept.
        EXPECT_EQ (region.getLength(), (int) std::ceil ((double) s.frames() * SampleData::internalRate / s.rate)) << s;

        const auto frames = sample->getFrames();
        // The buffers made below point straight into the sample's float data, so that data has to
        // exist.
        ASSERT_NE (frames.floats[0], nullptr) << s;
        for (int c = 0; c < s.channels; ++c)
        {
            // Wraps channel c as a one-channel buffer without copying. The constructor wants
            // non-const pointers, hence the cast; the buffer itself is const, so the sample's data
            // is not written through it. The instrument keeps the data alive for as long as the
            // loop runs.
            const juce::AudioBuffer<float> channel (const_cast<float**> (frames.floats + c), 1, frames.numFrames);
            const auto hz = mp3::frequencyOf (channel, 0, frames.numFrames / 4, frames.numFrames / 2, s.rate);
            // Ten cents are a tenth of a semitone, about 2.5 Hz at 440 Hz. Mixing up 44.1 and 48
            // kHz would shift the tone by about 147 cents, far outside that.
            EXPECT_NEAR (mp3::centsOff (hz, s.hzOfChannel (c)), 0.0, 10.0) << s << ", channel " << c;
        }
    }
}

TEST_F (SfzInstrumentTest, SamplerLoopOfTheFileFillsTheRegion)
{
    // The loop a sampler stored in the file, as each format keeps it: a WAV smpl chunk, whose
    // end is the loop's last frame, or an AIFF INST chunk's sustain loop between two MARK
    // markers, which stand between frames (both as JUCE's writers write them). Either becomes
    // loop points as an SFZ text writes them, the end being the first frame after the loop.
    juce::StringPairArray smpl, sustain;
    smpl.set ("NumSampleLoops", "1");
    smpl.set ("Loop0Start", "1000");
    smpl.set ("Loop0End", "2000");

    // The loop refers to its ends by marker identifier: identifiers 1 and 2 lead to the cue
    // offsets 1000 and 2000.
    for (const auto& [key, value] : { std::pair { "NumCuePoints", "2" }, { "Cue0Identifier", "1" }, { "Cue0Offset", "1000" },
                                      { "Cue1Identifier", "2" }, { "Cue1Offset", "2000" }, { "MidiUnityNote", "60" },
                                      { "Loop0Type", "1" }, { "Loop0StartIdentifier", "1" }, { "Loop0EndIdentifier", "2" } })
        sustain.set (key, value);

    // Same markers and identifiers, but a loop type of 0 means no looping in an INST chunk, so the
    // markers alone must not produce a loop.
    auto notLooping = sustain;
    notLooping.set ("Loop0Type", "0");

    // The stored numbers are the same, yet the ends differ: the WAV loop includes its last frame
    // 2000 and so ends before 2001, while the AIFF marker 2000 already stands behind the last
    // looped frame.
    const struct { const char* fileName; juce::StringPairArray metadata; bool loops; int end; } cases[] {
        { "loop.wav", smpl, true, 2001 },
        { "loop.aiff", sustain, true, 2000 },
        { "not-looping.aiff", notLooping, false, 0 },
    };

    for (const auto& c : cases)
    {
        const juce::String name (c.fileName);
        if (name.endsWith (".wav"))
            wav (name, 48000.0, 10000, silence, c.metadata);
        else
            aiff (name, 48000.0, 10000, c.metadata);

        // This test keeps one instrument for all rows, so the sounds of the previous row have to
        // go before the next count.
        instrument.clearSounds();
        // The first region has no loop opcodes and takes the file's loop; the second brings its
        // own, which must win over the stored one.
        load (sfz ("<region> sample=" + name + "\n<region> sample=" + name + " loop_start=10 loop_end=20 loop_mode=loop_sustain"));
        ASSERT_EQ (numSounds(), 2) << name << ": " << messages();

        if (c.loops)
        {
            EXPECT_EQ (sound (0).getRegionTree()["loop_start"].toString(), "1000") << name;
            EXPECT_EQ (sound (0).getRegionTree()["loop_end"].toString(), juce::String (c.end)) << name;
            EXPECT_EQ (sound (0).getLoopMode(), ZL_SamplerSound::loopContinuous) << name;
            // Loop points are given in source frames and doubled here from 48 to 96 kHz: 1000
            // becomes 2000, and the WAV end 2001 becomes 4002. The sound stops at the loop's end
            // instead of running on to frame 20000.
            EXPECT_EQ (sound (0).getLoopStart(), 2000) << name;
            EXPECT_EQ (sound (0).getLoopEnd(), 2 * c.end) << name;
            EXPECT_EQ (sound (0).getLength(), 2 * c.end) << name;
        }
        else
        {
            EXPECT_FALSE (sound (0).getRegionTree().hasProperty ("loop_start")) << name;
            EXPECT_EQ (sound (0).getLoopMode(), ZL_SamplerSound::noLoop) << name;
            EXPECT_EQ (sound (0).getLength(), 20000) << name;
        }

        EXPECT_EQ (sound (1).getLoopStart(), 20) << name;
        EXPECT_EQ (sound (1).getLoopEnd(), 40) << name;
        EXPECT_EQ (sound (1).getLoopMode(), ZL_SamplerSound::loopSustain) << name;
    }
}

TEST_F (SfzInstrumentTest, BankAudioStopsTheWalkWithAMessage)
{
    wav ("a.wav", 96000.0, 500);
    ChangeCounter changes;
    instrument.addChangeListener (&changes);

    load (sfz ("<region> sample=a.wav"));
    // Change messages are normally delivered later by the message loop. Dispatching them here
    // makes the count exact at this point.
    instrument.dispatchPendingMessages();
    EXPECT_EQ (changes.count, 1);
    ASSERT_EQ (numSounds(), 1);

    instrument.clearSounds();
    // The bank's audio name comes after a good region and before another, and still no sound may
    // come out: what was cut before the stop is not published either.
    load (sfz ("<region> sample=a.wav\n<global> sample=My Bank_sample.flac\n<region> sample=a.wav", "bank.sfz"));
    instrument.dispatchPendingMessages();

    // Still 1 after a second dispatch: neither clearing the sounds nor the stopped walk announces
    // a change.
    EXPECT_EQ (changes.count, 1);
    EXPECT_EQ (numSounds(), 0);
    EXPECT_EQ (instrument.getCurrentSample(), nullptr);
    EXPECT_TRUE (messages().contains ("bank.sfz") && messages().contains ("My Bank_sample.flac")) << messages();

    // The listener is a local variable and is destroyed before the fixture's instrument, which
    // would otherwise keep a pointer to it.
    instrument.removeChangeListener (&changes);
}

TEST_F (SfzInstrumentTest, StopRequestEmptiesEveryRead)
{
    wav ("a.wav", 44100.0, 44100);
    const auto file = sfz ("<region> sample=a.wav");

    // The instrument is handed no thread, so it can learn of a stop request only from the thread
    // it runs on. That is why the reads run in a juce::Thread and not in the test body.
    struct Loader : juce::Thread
    {
        Loader (SfzInstrument& i, juce::File f) : juce::Thread ("stopping loader"), instrument (i), sfzFile (f) {}

        void run() override
        {
            // The thread asks itself to stop before the first read, so the request is already
            // there when each read begins and the result does not depend on timing.
            signalThreadShouldExit();
            instrument.loadAudioToBuffer (sfzFile.getSiblingFile ("a.wav"), {});
            // No sample and a sample without frames both count as 0, so either outcome of a
            // stopped load is accepted.
            framesAfterLoad = instrument.getCurrentSample() != nullptr ? instrument.getCurrentSample()->getNumSourceFrames() : 0;
            instrument.readSFZFile (sfzFile);
            instrument.parseSFZValueTree (instrument.getSFZTree(), sfzFile);
        }

        SfzInstrument& instrument;
        juce::File sfzFile;
        // Starts at -1 so that a run() that never got this far cannot be mistaken for an empty
        // load.
        int framesAfterLoad = -1;
    } loader (instrument, file);

    loader.startThread();
    // Fatal, because the thread writes framesAfterLoad without a lock; it may be read once the
    // thread has ended.
    ASSERT_TRUE (loader.waitForThreadToExit (10000));

    EXPECT_EQ (loader.framesAfterLoad, 0);
    EXPECT_EQ (numSounds(), 0);
}

TEST_F (SfzInstrumentTest, AudioThreadNeverSeesAHalfBuiltList)
{
    wav ("a.wav", 96000.0, 200);
    const auto file = sfz ("<region> sample=a.wav\n<region> sample=a.wav\n<region> sample=a.wav\n<region> sample=a.wav");

    std::atomic<bool> done { false };
    std::atomic<int> oddSightings { 0 };

    // Plays the part of the audio thread: it looks at the list over and over while the test thread
    // clears and rebuilds it. Findings are counted and checked after the join.
    std::thread reader ([&]
    {
        while (! done)
        {
            // One lock covers both the size check and the walk, so they see the same list. It is
            // released at the end of each round, which lets the loading thread in.
            const juce::SpinLock::ScopedLockType sl (instrument.getSoundListLock());
            const auto& list = instrument.getSoundList();

            // Empty after clearSounds() and complete after a load are the two valid states. A size
            // of 1 to 3 would mean that sounds are added one by one in view of the reader.
            if (list.size() != 0 && list.size() != 4)
                ++oddSightings;

            for (auto* s : list)
                if (! s->isBuilt())
                    ++oddSightings;
        }
    });

    // Nothing in this loop may return early: destroying a std::thread that has not been joined
    // ends the program, so the assertions wait until after the join.
    for (int i = 0; i < 30; ++i)
    {
        instrument.clearSounds();
        load (file);
    }

    // Has to be set before the join, which would otherwise wait forever for the reader's loop.
    done = true;
    reader.join();

    EXPECT_EQ (oddSightings.load(), 0);
    EXPECT_EQ (numSounds(), 4);
}

TEST_F (SfzInstrumentTest, UnreadableSfzFileGivesAnEmptyTreeAndAMessage)
{
    // The file does not exist, and load() still walks the result. The tree is therefore expected
    // to be a valid, childless one of the usual type, which the walk can take like any other.
    load (folder.getChildFile ("nothing.sfz"));
    EXPECT_TRUE (instrument.getSFZTree().hasType ("SFZ"));
    EXPECT_EQ (instrument.getSFZTree().getNumChildren(), 0);
    EXPECT_TRUE (messages().contains ("nothing.sfz")) << messages();
}

} // namespace sfzInstrumentTest

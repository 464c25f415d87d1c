// The synthesizer's instrument: replaced while notes play, its old sounds kept for the
// message thread to release, and the default instrument found and played.

#include "SynthTestSupport.h"

#include "synth/SampleStore.h"

#include <thread>

namespace synthInstrumentTest
{
using namespace synthtest;

// Both files hold one second of sine, 48000 frames at 48000 Hz. The pitches are those of keys 60
// and 64, so a region with the matching pitch_keycenter plays its file at the original speed.
class SynthInstrumentTest : public SynthTest
{
protected:
    void SetUp() override
    {
        prepare (48000.0, 512);
        sineWav ("a.wav", 261.6256, 48000.0, 1.0);
        sineWav ("b.wav", 329.6276, 48000.0, 1.0);
    }

    // Returns true once loading has ended, or false after 60 seconds. It says nothing of whether
    // sounds were found, so tests still check the sounds or the audio.
    bool load (const juce::File& sfz)
    {
        synth->loadInstrument (sfz);
        return lumenara::test::pumpUntil ([this] { return ! synth->isLoadingInstrument(); }, 60000);
    }
};

TEST_F (SynthInstrumentTest, ReplacedSoundsOutliveTheVoicesThatHeldThem)
{
    // The loop spans the whole file, so the note can't run out by itself before the replacement
    // arrives.
    ASSERT_TRUE (loadSfz ("<region> sample=a.wav pitch_keycenter=60 loop_mode=loop_continuous loop_start=0 loop_end=48000", "a.sfz"));
    // No note-off is sent here, so voice 0 still holds the region when the second file is loaded.
    play (2048, { { 0, on (60) } });
    ASSERT_TRUE (voice (0).getSlot (0).holdsSound());

    // Re-imported while the note sounds: the voice still plays the old region.
    ASSERT_TRUE (loadSfz ("<region> sample=b.wav pitch_keycenter=64", "b.sfz"));
    auto& instrument = synth->getSfzInstrument();
    EXPECT_EQ (instrument.getNumRetiredSounds(), 1);

    // The voice lets go of it on the audio thread; the sound waits for the message thread.
    play (48000, { { 0, off (60) } });
    // The second of audio after the note-off outlasts the release. This must hold before the next
    // check means anything: with the voice still holding the sound, a count of 1 would prove
    // nothing about who releases it.
    ASSERT_FALSE (voice (0).getSlot (0).holdsSound());
    EXPECT_EQ (instrument.getNumRetiredSounds(), 1);

    EXPECT_TRUE (lumenara::test::pumpUntil ([&] { return instrument.getNumRetiredSounds() == 0; }, 3000));

    // What released it was asked for by the replacement, and ends with its work.
    EXPECT_TRUE (lumenara::test::pumpUntil ([] { return ! QuietTimer::isAnyTimerDue(); }, 3000));
}

TEST_F (SynthInstrumentTest, NotesKeepPlayingWhileInstrumentsAreSwapped)
{
    // The two files differ in their number of regions and in the sample under keys 0 to 64, so a
    // swap changes both the length of the list and what a key finds in it.
    const auto first = writeText (folder.getChildFile ("first.sfz"), "<region> sample=a.wav lokey=0 hikey=127");
    const auto second = writeText (folder.getChildFile ("second.sfz"), "<region> sample=b.wav lokey=0 hikey=64\n<region> sample=a.wav lokey=65 hikey=127");
    ASSERT_TRUE (load (first));

    // Written by the swapping thread and read by the rendering loop, hence atomic. It ends the
    // loop only after the last load has finished.
    std::atomic<bool> done { false };
    std::thread swapper ([&]
    {
        for (int i = 0; i < 20; ++i)
        {
            // Even turns load the second file and odd turns the first, so turn 19 leaves the first
            // one in place and the load after the join is a real change. Waiting for each load
            // keeps a request from overtaking the one before it.
            synth->loadInstrument (i % 2 == 0 ? second : first);
            while (synth->isLoadingInstrument())
                juce::Thread::sleep (1);
        }
        done = true;
    });

    // The test thread plays the audio thread meanwhile: notes start on whatever list is there.
    for (int block = 0; ! done; ++block)
    {
        // Each block starts one note and ends the one started eight blocks earlier, so about eight
        // overlap across the swaps. Block 8 sends the note-off for key 40 + 48 % 48 = 40 on
        // channel 1 + 48 % 16 = 1, just what block 0 started. In blocks 0 to 7 the note-offs match
        // no note.
        std::vector<Event> events { { 0, on (40 + block % 48, 100, 1 + block % 16) }, { 256, off (40 + (block + 40) % 48, 1 + (block + 40) % 16) } };
        const auto out = play (512, events);
        ASSERT_TRUE (std::isfinite (out.getSample (0, 511)));
    }

    // Joined before the next load, so that only one thread asks for instruments from here on.
    swapper.join();
    ASSERT_TRUE (load (second));
    // Stops the notes left over from the loop, so the level measured below comes from key 70
    // alone.
    synth->getSynthesiser().turnOffAllVoices (false);

    // Key 70 falls in the second file's upper region. Ten semitones above the default centre of
    // 60, the 48000 frames last about 26900, so the sample still sounds throughout the measured
    // second half.
    const auto out = play (24000, { { 0, on (70, 127) } });
    EXPECT_GT (rms (out, 0, 12000, 12000), 0.001);
}

TEST_F (SynthInstrumentTest, HeadersAnywhereOnALinePlayAsOneHeaderALine)
{
    // One four-note instrument in the layouts other tools write: every one plays exactly as
    // the file with each header on a line of its own. The samples sit under the default
    // path, so a path that swallowed the next header would find none of them.
    folder.getChildFile ("samples").createDirectory();
    // Moved rather than copied: with nothing left in the folder itself, a layout that loses its
    // default_path can't find the samples by luck.
    ASSERT_TRUE (folder.getChildFile ("a.wav").moveFileTo (folder.getChildFile ("samples/a.wav")));
    ASSERT_TRUE (folder.getChildFile ("b.wav").moveFileTo (folder.getChildFile ("samples/b.wav")));

    struct Layout
    {
        const char* what;
        const char* text;
    };

    // The layouts must stay equal in headers, opcodes and values and differ only in white space
    // and line breaks, since their output is compared sample by sample.
    const Layout layouts[] = {
        { "one header a line",
          "<control>\ndefault_path=samples/\n<global>\nampeg_release=0.05\n"
          "<group>\nlovel=1 pitch_keycenter=60\n<region>\nsample=a.wav key=60\n<region>\nsample=b.wav key=62\n"
          "<group>\nlovel=1 pitch_keycenter=64\n<region>\nsample=a.wav key=64\n<region>\nsample=b.wav key=65\n" },
        { "indented with blanks and tabs",
          "  <control>\n  default_path=samples/\n\t<global>\n\tampeg_release=0.05\n"
          " <group> lovel=1 pitch_keycenter=60\n\t\t<region> sample=a.wav key=60\n\t\t<region> sample=b.wav key=62\n"
          " <group> lovel=1 pitch_keycenter=64\n    <region> sample=a.wav key=64\n    <region> sample=b.wav key=65\n" },
        { "a group and its first region on one line",
          "<control> default_path=samples/\n<global> ampeg_release=0.05\n"
          "<group> lovel=1 pitch_keycenter=60 <region> sample=a.wav key=60\n<region> sample=b.wav key=62\n"
          "<group> lovel=1 pitch_keycenter=64 <region> sample=a.wav key=64\n<region> sample=b.wav key=65\n" },
        { "two regions on one line",
          "<control> default_path=samples/\n<global> ampeg_release=0.05\n"
          "<group> lovel=1 pitch_keycenter=60\n<region> sample=a.wav key=60 <region> sample=b.wav key=62\n"
          "<group> lovel=1 pitch_keycenter=64\n<region> sample=a.wav key=64 <region> sample=b.wav key=65\n" },
        { "control and global on one line",
          "<control> default_path=samples/ <global> ampeg_release=0.05\n"
          "<group> lovel=1 pitch_keycenter=60\n<region> sample=a.wav key=60\n<region> sample=b.wav key=62\n"
          "<group> lovel=1 pitch_keycenter=64\n<region> sample=a.wav key=64\n<region> sample=b.wav key=65\n" },
        { "everything on one line",
          "<control> default_path=samples/ <global> ampeg_release=0.05 <group> lovel=1 pitch_keycenter=60 "
          "<region> sample=a.wav key=60 <region> sample=b.wav key=62 <group> lovel=1 pitch_keycenter=64 "
          "<region> sample=a.wav key=64 <region> sample=b.wav key=65" },
    };

    // Each note lasts 6000 frames with 3000 between notes. The release of 0.05 s is 2400 frames,
    // so a tail ends before the next note starts, and the last one ends at 35400, inside the 40000
    // rendered.
    const std::vector<Event> notes { { 0, on (60) },     { 6000, off (60) },  { 9000, on (62) },  { 15000, off (62) },
                                     { 18000, on (64) }, { 24000, off (64) }, { 27000, on (65) }, { 33000, off (65) } };

    juce::AudioBuffer<float> expected;

    for (const auto& layout : layouts)
    {
        // A new synthesizer each time, so no tail of an earlier layout reaches the next.
        synth = std::make_unique<LumenaraSynthAP>();
        lumenara::test::waitUntilLoaded (*synth);
        prepare (48000.0, 512);

        if (! loadSfz (layout.text, "layout.sfz"))
        {
            // A failure that doesn't return, so the remaining layouts are still tried.
            ADD_FAILURE() << layout.what << ": no sound";
            continue;
        }

        EXPECT_EQ (numSounds(), 4) << layout.what;

        const auto out = play (40000, notes);

        // The buffer is empty until a layout has loaded; the first that does becomes the reference
        // for the rest.
        if (expected.getNumSamples() == 0)
        {
            // Guards the comparison itself: silent buffers would all be equal. Frames 27000 to
            // 33000 are those of key 65, the last region in the text.
            ASSERT_GT (rms (out, 0, 27000, 6000), 0.001) << "the last note sounds";
            expected = out;
            continue;
        }

        // Exact equality, with no tolerance: the same regions played from a fresh synthesizer must
        // give the same floats.
        bool same = true;
        for (int ch = 0; ch < 2 && same; ++ch)
            same = std::equal (out.getReadPointer (ch), out.getReadPointer (ch) + out.getNumSamples(), expected.getReadPointer (ch));

        EXPECT_TRUE (same) << layout.what;
    }
}

TEST (SynthDefaultInstrument, FoundBesideTheBinariesOrWhereTheEnvironmentSays)
{
    const auto built = lumenara::test::getBinaryDir().getChildFile ("instruments/SampleBanks/Clean Grand");

    ::setenv ("LUMENARA_DEFAULT_INSTRUMENT", "", 1);
    EXPECT_EQ (LumenaraSynthAP::findDefaultInstrument(), juce::File());

    const auto other = lumenara::test::makeTempFolder ("default").getChildFile ("mine.sfz");
    // The sample named here is never written, as the file is only looked up and not loaded.
    writeText (other, "<region> sample=x.wav");
    ::setenv ("LUMENARA_DEFAULT_INSTRUMENT", other.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (LumenaraSynthAP::findDefaultInstrument(), other);

    // Only the last check needs the built instrument, so the ones above run without it.
    if (! built.existsAsFile())
        GTEST_SKIP() << "the default instrument is not built: " << built.getFullPathName();

    ::unsetenv ("LUMENARA_DEFAULT_INSTRUMENT");
    EXPECT_EQ (LumenaraSynthAP::findDefaultInstrument(), built);
    ::setenv ("LUMENARA_DEFAULT_INSTRUMENT", "", 1);
}

TEST (SynthDefaultInstrument, IsReadOnceTheProcessorIsAboutToPlayWithNothingElse)
{
    const auto built = lumenara::test::getBinaryDir().getChildFile ("instruments/SampleBanks/Clean Grand");
    if (! built.existsAsFile())
        GTEST_SKIP() << "the default instrument is not built: " << built.getFullPathName();

    const auto folder = lumenara::test::makeTempFolder ("default-instrument");
    const auto other = synthtest::writeText (folder.getChildFile ("other.sfz"), "<region> sample=tone.wav");
    synthtest::writeWav (folder.getChildFile ("tone.wav"), 48000.0, 4800, 1, [] (int, int i) { return synthtest::sine (440.0, 48000.0, i); });

    // The size is read under the list's own lock, because a load replaces the list.
    const auto numSounds = [] (LumenaraSynthAP& synth)
    {
        auto& instrument = synth.getSfzInstrument();
        const juce::SpinLock::ScopedLockType sl (instrument.getSoundListLock());
        return instrument.getSoundList().size();
    };

    // Alone, the default plays from the host's first prepare on; given another instrument
    // before that (as a state, a preset or the renderer gives one), the default is never read.
    for (const auto giveAnother : { false, true })
    {
        // The store is shared by the whole process, so samples are counted against a baseline
        // taken afresh on each pass.
        const auto samplesBefore = SampleStore::getInstance().getNumSamples();

        ::setenv ("LUMENARA_DEFAULT_INSTRUMENT", built.getFullPathName().toRawUTF8(), 1);
        // The variable names the built instrument only while the constructor runs, so the later
        // prepare has to work from what was found here.
        LumenaraSynthAP synth;
        ::setenv ("LUMENARA_DEFAULT_INSTRUMENT", "", 1);
        lumenara::test::waitUntilLoaded (synth);

        // Gives a load wrongly started by the constructor time to show itself before the checks.
        lumenara::test::pumpMessages (50);
        EXPECT_FALSE (synth.isLoadingInstrument());
        EXPECT_EQ (numSounds (synth), 0) << "read before the processor plays";

        if (giveAnother)
            synth.loadInstrument (other);

        synth.setRateAndBufferSizeDetails (48000.0, 512);
        synth.prepareToPlay (48000.0, 512);
        if (! giveAnother)
            EXPECT_TRUE (synth.isLoadingInstrument()) << "asked for as the host prepares";
        ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return ! synth.isLoadingInstrument(); }, 60000));

        // The other file has one region. Had the default been read as well or instead, its 36
        // sounds would show in this count.
        EXPECT_EQ (numSounds (synth), giveAnother ? 1 : 36);
        EXPECT_EQ (SampleStore::getInstance().getNumSamples(), samplesBefore + 1) << "only the instrument that plays was read";

        const auto out = render (synth, 48000, 512, { { 0, on (60, 100) }, { 0, on (64, 100) }, { 0, on (67, 100) } });
        // The peak over the whole second is used, not a late level, because tone.wav lasts only
        // 4800 frames, a tenth of a second.
        EXPECT_GT (out.getMagnitude (0, 0, 48000), 0.05f);
        EXPECT_LT (out.getMagnitude (0, 48000), 1.0f);
    }
}

} // namespace synthInstrumentTest

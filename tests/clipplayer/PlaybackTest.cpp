// The clip player's block: the play modes, hot cues, launch timing, the playback rate, loops
// that follow the host's measures and tempo, and a file far below the working rate.

#include "ClipTestSupport.h"
#include "framework/ControlGrid.h"
#include "support/AllocationCount.h"

#include <thread>

namespace playbackTest
{
using namespace lumenara::test;

namespace
{
    constexpr int clipLength = 24000;

    /** A clip with a click at 1000 and one at 20000: where they come out tells where and how
        fast it played. */
    juce::AudioBuffer<float> clickClip()
    {
        return clicks (clipLength, { 1000, 20000 });
    }

    /** The positions of the output's clicks (peaks above a level), in order. */
    std::vector<int> clicksIn (const std::vector<float>& out, float level = 0.2f)
    {
        std::vector<int> found;
        for (int i = 0; i < (int) out.size(); ++i)
        {
            if (std::abs (out[(size_t) i]) < level)
                continue;

            // A click rings for a few samples through the resampler's filter: one click is
            // the loudest sample of the 50 from where it rises.
            auto peak = i;
            for (const auto end = juce::jmin ((int) out.size(), i + 50); i < end; ++i)
                if (std::abs (out[(size_t) i]) > std::abs (out[(size_t) peak]))
                    peak = i;
            found.push_back (peak);
        }
        return found;
    }

    ::testing::AssertionResult clicksAt (const std::vector<int>& actual, std::vector<int> expected, int tolerance = 2)
    {
        if (actual.size() != expected.size())
        {
            auto failure = ::testing::AssertionFailure() << "found " << actual.size() << " clicks, expected " << expected.size() << ":";
            for (auto a : actual)
                failure << " " << a;
            return failure;
        }
        for (size_t i = 0; i < actual.size(); ++i)
            if (std::abs (actual[i] - expected[i]) > tolerance)
                return ::testing::AssertionFailure() << "click " << i << " at " << actual[i] << ", expected " << expected[i];
        return ::testing::AssertionSuccess();
    }
}

TEST (Playback, DrumPlaysOnceAndSampleStopsOnRelease)
{
    {
        PlayerRig rig;
        rig.loadBuffer (clickClip());
        EXPECT_EQ (rig.player.getPlayMode(), SamplePlayer::Drum);

        rig.press (SamplePlayer::launchParam);   // pressed and let go: a drum hit plays on
        const auto out = rig.run (30000);
        EXPECT_TRUE (clicksAt (clicksIn (out), { 1000, 20000 }));
        EXPECT_EQ (rig.player.getPlayState(), SamplePlayer::Stopped) << "the hit ends with its clip";
    }

    {
        PlayerRig rig;
        rig.loadBuffer (clickClip());
        rig.player.setPlayMode (SamplePlayer::Sample);

        rig.press (SamplePlayer::launchParam, true);
        auto out = rig.run (5120);
        rig.player.getControlParameter (SamplePlayer::launchParam)->updateValue (0.0f, true, 0.0);
        const auto after = rig.run (20000);
        out.insert (out.end(), after.begin(), after.end());

        EXPECT_TRUE (clicksAt (clicksIn (out), { 1000 })) << "held through the first click, let go before the second";
        EXPECT_EQ (rig.player.getPlayState(), SamplePlayer::Stopped);
    }
}

TEST (Playback, LaunchesLandOnTheirSampleWithTheirVelocity)
{
    PlayerRig rig;
    rig.loadBuffer (clickClip());

    // A learned note plays from its own sample of the block, its velocity setting the level;
    // learnt controls act at the next control block, so every launch lands that much later.
    constexpr int late = ControlGrid::frames;
    auto* play = rig.player.getControlParameter (SamplePlayer::playParam);
    play->mapMidiCommand (MidiMessageParsed (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), juce::String()));

    auto playNote = [&rig] (juce::uint8 velocity, int offset)
    {
        juce::AudioBuffer<float> b (2, rig.block);
        b.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 36, velocity), offset);
        rig.player.processBlock (b, midi);
        rig.head.samples += rig.block;
        std::vector<float> out (b.getReadPointer (0), b.getReadPointer (0) + rig.block);
        const auto rest = rig.run (24000);
        out.insert (out.end(), rest.begin(), rest.end());
        return out;
    };

    const auto soft = playNote (63, 300);
    const auto softClicks = clicksIn (soft, 0.05f);
    ASSERT_TRUE (clicksAt (softClicks, { 1300 + late, 20300 + late }));

    const auto loud = playNote (127, 0);
    const auto loudClicks = clicksIn (loud, 0.05f);
    ASSERT_TRUE (clicksAt (loudClicks, { 1000 + late, 20000 + late }));

    // Levels compared where the output stage's gain has settled.
    const auto ratio = std::abs (soft[(size_t) softClicks[1]]) / std::abs (loud[(size_t) loudClicks[1]]);
    EXPECT_NEAR (ratio, SamplePlayer::velocityToGain (63.0f / 127.0f), 0.02f);
    EXPECT_LT (ratio, 0.5f);
}

TEST (Playback, HotCuesJumpStoreAndClear)
{
    PlayerRig rig;
    rig.loadBuffer (clickClip());
    auto& p = rig.player;

    // Cue 6 sits at 0.625 of the clip: a press plays from there.
    rig.press (SamplePlayer::firstCueParam + 5);
    rig.run (512);
    EXPECT_NEAR (p.getPosition(), 0.625 * clipLength + 512, 2.0);

    // An emptied cue, pressed while playing, takes the position and plays nothing new.
    p.getControlParameter (SamplePlayer::firstClearCueParam + 2)->setParamValue (1.0f);
    EXPECT_EQ (p.getCuePoint (2), -1.0f);
    const auto before = p.getPosition();
    rig.press (SamplePlayer::firstCueParam + 2);
    rig.run (512);
    EXPECT_NEAR (p.getCuePoint (2), before / clipLength, 1.0e-4);
    EXPECT_NEAR (p.getPosition(), before + 512, 2.0) << "no jump";

    // The second press jumps there.
    rig.run (2048);
    rig.press (SamplePlayer::firstCueParam + 2);
    rig.run (512);
    EXPECT_NEAR (p.getPosition(), before + 512, 2.0);

    // A cue event from before the block starts that far into the cue; one too old is dropped.
    auto* cue = p.getControlParameter (SamplePlayer::firstCueParam + 1)->getParam();
    cue->addRealTimePoint (1.0f, -300.0f);
    rig.run (512);
    EXPECT_NEAR (p.getPosition(), 0.125 * clipLength + 300 + 512, 2.0);

    const auto now = p.getPosition();
    cue->addRealTimePoint (1.0f, -20000.0f);
    rig.run (512);
    EXPECT_NEAR (p.getPosition(), now + 512, 2.0);
}

TEST (Playback, FreqAndSpeedSetTheRateThroughA50msGlide)
{
    PlayerRig rig;
    rig.loadBuffer (constantBufferOf (2, 480000, 0.3f));
    auto& p = rig.player;

    // Unlocked from the host's tempo, the player's own rate controls stay as they are set.
    p.getControlParameter (SamplePlayer::syncLockParam)->setParamValue (0.0f);

    rig.press (SamplePlayer::launchParam);
    rig.run (4800);
    EXPECT_NEAR (p.getPosition(), 4800.0, 2.0) << "a voice starts at its rate without gliding";

    p.getControlParameter (SamplePlayer::freqParam)->setParamValue (2.0f);
    p.getControlParameter (SamplePlayer::speedParam)->setParamValue (12.0f);
    auto start = p.getPosition();
    rig.run (2400);   // the 50 ms glide from 1 to 4
    EXPECT_NEAR (p.getPosition() - start, 2400.0 * 2.5, 30.0);

    start = p.getPosition();
    rig.run (4800);
    EXPECT_NEAR (p.getPosition() - start, 4800.0 * 4.0, 4.0);
}

namespace
{
    /** A file of a loop with a click at its start, loaded into a player in loop mode. */
    void loadLoop (PlayerRig& rig, int lengthInSamples)
    {
        rig.player.setPlayMode (SamplePlayer::Loop);
        const auto file = makeTempFolder ("loop").getChildFile ("beat.wav");
        ASSERT_TRUE (writeAudioFile (file, clicks (lengthInSamples, { 100 }), rig.rate));
        ASSERT_TRUE (rig.loadFile (file));
    }
}

TEST (Playback, LoopsStartAtTheNextMeasureAndWaitForTheTransport)
{
    PlayerRig rig;   // a measure is 96000 samples
    loadLoop (rig, 192000);
    auto& p = rig.player;

    // The test's presses follow each other faster than a hand's: no double taps.
    p.setDoubleTapStacks (false);
    EXPECT_FLOAT_EQ (p.paramValue (SamplePlayer::measureLengthBaseParam), 2.0f) << "4 s at 120 bpm: two measures";

    // Launched a third into the measure, it starts where the next one begins.
    rig.run (30720);
    rig.press (SamplePlayer::launchParam);
    const auto out = rig.run (96000 + 192000 * 2 - 30720 + 1000);
    EXPECT_TRUE (p.isLoopOn());
    EXPECT_TRUE (clicksAt (clicksIn (out), { 96000 - 30720 + 100, 96000 + 192000 - 30720 + 100, 96000 + 384000 - 30720 + 100 }));

    // Switched off, it plays to the end of its measure and stops there.
    rig.press (SamplePlayer::launchParam);
    rig.run (96000 * 2);
    EXPECT_FALSE (p.isLoopActive());
    EXPECT_EQ (p.getPlayState(), SamplePlayer::Stopped);

    // While the host stands still a launched loop waits, and the input passes through.
    rig.head.playing = false;
    rig.press (SamplePlayer::launchParam);
    const auto input = constantBufferOf (2, 4096, 0.25f);
    rig.fed = 0;
    const auto still = rig.run (4096, &input);
    EXPECT_FALSE (p.isLoopActive());
    EXPECT_NEAR (still[2000], 0.25f, 1.0e-4f);
}

TEST (Playback, AClipPlaysFromTheFirstBlockAfterItsLoadWithoutTheMessageThread)
{
    // Nothing on the message thread runs between the end of the load and the blocks: the
    // player must have taken the clip in on its own (as a host's audio thread would meet it).
    struct Case { const char* name; SamplePlayer::PlayMode mode; int length; };
    const Case cases[] { { "drum hit", SamplePlayer::Drum, 24000 },
                         { "two-measure loop", SamplePlayer::Loop, 192000 } };

    for (const auto& c : cases)
    {
        PlayerRig rig;
        rig.player.setPlayMode (c.mode);
        rig.player.setDoubleTapStacks (false);
        const auto file = makeTempFolder ("first-block").getChildFile ("clip.wav");
        ASSERT_TRUE (writeAudioFile (file, sine (2, c.length, rig.rate, 440.0, 0.5f), rig.rate));

        rig.player.loadAudio (file);
        const auto until = juce::Time::getMillisecondCounter() + 10000;
        while (! rig.player.getClip().hasAudio() && juce::Time::getMillisecondCounter() < until)
            juce::Thread::sleep (1);
        ASSERT_TRUE (rig.player.getClip().hasAudio()) << c.name;

        if (c.mode == SamplePlayer::Loop)
        {
            EXPECT_FLOAT_EQ (rig.player.paramValue (SamplePlayer::measureLengthBaseParam), 2.0f) << c.name;
            rig.head.samples = 0;   // the launch lands on the measure that starts now
        }

        rig.press (SamplePlayer::launchParam);

        // The block's parameter changes post messages; JUCE's queue, which a host's message
        // thread keeps short, has room for them, so only the player's own allocations count.
        makeRoomInMessageQueue (64);

        // The block runs on a thread of its own, as a host's audio thread would.
        juce::AudioBuffer<float> b (2, rig.block);
        juce::MidiBuffer midi;
        b.clear();
        int allocations = 0;
        std::thread audio ([&]
        {
            const ScopedAllocationCount count;
            rig.player.processBlock (b, midi);
            allocations = count.get();
        });
        audio.join();

        EXPECT_GT (b.getMagnitude (0, 0, rig.block), 0.05f) << c.name << ": the first block after the load is silent";
        if (ScopedAllocationCount::isAvailable())
            EXPECT_EQ (allocations, 0) << c.name;
        rig.settle();
    }
}

TEST (Playback, LoopsFollowTheHostsTempo)
{
    // A 4-second loop spans two measures; at 90 and at 140 bpm it repeats every two measures
    // of the host.
    for (auto bpm : { 90.0, 140.0 })
    {
        PlayerRig rig (48000.0, 512, bpm);
        loadLoop (rig, 192000);
        rig.press (SamplePlayer::launchParam);

        const auto loop = 2.0 * rig.head.measureLength();
        const auto found = clicksIn (rig.run ((int) (3 * loop)));
        ASSERT_GE (found.size(), 3u) << bpm;
        EXPECT_NEAR (found[1] - found[0], loop, 3.0) << bpm << " bpm";
        EXPECT_NEAR (found[2] - found[0], 2.0 * loop, 3.0) << bpm << " bpm";
        EXPECT_NEAR (rig.player.paramValue (SamplePlayer::tempoParam), 192000.0 / loop, 1.0e-4) << bpm << " bpm";
    }
}

TEST (Playback, ATrackPlaysAtTheHostTempoOverItsOwn)
{
    PlayerRig rig (48000.0, 512, 60.0);
    rig.loadBuffer (constantBufferOf (2, 61 * 48000, 0.2f));
    auto& p = rig.player;
    p.refreshMode();
    ASSERT_EQ (p.getPlayMode(), SamplePlayer::Track);

    rig.press (SamplePlayer::launchParam);
    rig.run (9600);
    EXPECT_NEAR (p.paramValue (SamplePlayer::tempoParam), 0.5f, 1.0e-4f) << "60 bpm over the clip's 120";
    const auto start = p.getPosition();
    rig.run (9600);
    EXPECT_NEAR (p.getPosition() - start, 4800.0, 2.0);

    // A launch of a playing track stops it.
    rig.press (SamplePlayer::launchParam);
    rig.run (512);
    EXPECT_EQ (p.getPlayState(), SamplePlayer::Stopped);
}

TEST (Playback, AFileFarBelowTheWorkingRatePlaysAtItsPitchForItsLength)
{
    // Half a second of 440 Hz at 4 kHz, as old sample libraries hold it: the clip holds it at
    // the working rate, and a hit plays it at its pitch for half a second.
    PlayerRig rig;
    const auto file = makeTempFolder ("low-rate").getChildFile ("tone4k.wav");
    ASSERT_TRUE (writeAudioFile (file, sine (1, 2000, 4000.0, 440.0, 0.5f), 4000.0));
    ASSERT_TRUE (rig.loadFile (file));
    EXPECT_EQ (rig.player.getClip().getLength(), 24000);

    rig.press (SamplePlayer::launchParam);
    const auto out = rig.run (48000);
    const auto start = firstAbove (out, 0.01f);
    ASSERT_GE (start, 0);

    auto end = (int) out.size();
    while (end > start && std::abs (out[(size_t) end - 1]) < 0.01f)
        --end;
    EXPECT_NEAR (end - start, 24000, 48) << "a millisecond either way";

    // The rising zero crossings of its middle, placed between samples.
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (auto i = (size_t) start + 2400; i < (size_t) start + 21600; ++i)
    {
        if (out[i - 1] < 0.0f && out[i] >= 0.0f)
        {
            last = (double) i - 1.0 + out[i - 1] / (out[i - 1] - out[i]);
            first = first < 0.0 ? last : first;
            ++crossings;
        }
    }

    ASSERT_GT (crossings, 1);
    EXPECT_NEAR (1200.0 * std::log2 ((crossings - 1) * rig.rate / (last - first) / 440.0), 0.0, 1.0) << "cents";
}

} // namespace playbackTest

// Loop recording and stacking: the input is written into the clip a measure at a time, a loop
// recording is cut to whole measures, faded and folded, and overdubs mix into the clip.

#include "ClipTestSupport.h"

namespace recordingTest
{
using namespace lumenara::test;

namespace
{
    constexpr int blockSize = 480;
    constexpr int measure = 96000;   // 120 bpm in 4/4 at 48 kHz

    /** A rig whose input stage has settled, so that what is recorded is what was fed. */
    struct RecordingRig : PlayerRig
    {
        RecordingRig() : PlayerRig (48000.0, blockSize, 120.0)
        {
            run (measure);   // also brings the host to the start of a measure
            fed = 0;
        }

        void feed (const juce::AudioBuffer<float>& input, int numSamples)
        {
            run (numSamples, &input);
        }
    };

    float clipSample (SamplePlayer& p, int index)
    {
        return p.getClip().getBuffer().getSample (0, index);
    }
}

TEST (Recording, ALoopIsCutToWholeMeasuresFadedAndItsTailFolded)
{
    RecordingRig rig;
    auto& p = rig.player;
    p.setPlayMode (SamplePlayer::Loop);

    // Two measures at 0.25, then half a measure at 0.5: the half measure is the tail.
    juce::AudioBuffer<float> input (2, 240000);
    input.clear();
    for (int c = 0; c < 2; ++c)
    {
        juce::FloatVectorOperations::fill (input.getWritePointer (c), 0.25f, 192000);
        juce::FloatVectorOperations::fill (input.getWritePointer (c, 192000), 0.5f, 48000);
    }

    p.recordNewClip();
    EXPECT_TRUE (p.isRecording());
    EXPECT_TRUE (p.isLoopOn());
    rig.feed (input, 240000);

    p.stopRecording();
    ASSERT_TRUE (rig.settle());
    EXPECT_FALSE (p.isRecording());

    EXPECT_EQ (p.getClip().getLength(), 192000);
    EXPECT_FLOAT_EQ (p.getLoopIn(), 0.25f);
    EXPECT_FLOAT_EQ (p.getLoopOut(), 0.25f);
    EXPECT_FLOAT_EQ (p.paramValue (SamplePlayer::measureLengthBaseParam), 2.0f);

    // Faded in over a 32nd of a measure (3000 samples); the tail, faded out at its end, is
    // added from the loop's last sample on.
    const int fade = measure / 32;
    EXPECT_FLOAT_EQ (clipSample (p, 0), 0.25f);
    EXPECT_NEAR (clipSample (p, 1500), 0.25f * 0.5f + 0.5f, 1.0e-5f);
    EXPECT_NEAR (clipSample (p, 10000), 0.75f, 1.0e-5f);
    const auto tailIndex = 191999 + 47000;
    EXPECT_NEAR (clipSample (p, 47000), 0.25f + 0.5f * (1.0f - (float) (tailIndex - (240000 - fade)) / fade), 1.0e-5f);
    EXPECT_NEAR (clipSample (p, 100000), 0.25f, 1.0e-5f);

    // The loop starts where the host's measure stood when the recording ended (half-way), and
    // keeps in step with it.
    rig.run (blockSize);
    EXPECT_TRUE (p.isPlaying());
    EXPECT_NEAR (p.getPosition(), 0.5 * measure + blockSize, 2.0);
}

TEST (Recording, OutsideALoopTheClipGrowsByMeasuresAndIsCutAtTheStop)
{
    RecordingRig rig;
    auto& p = rig.player;
    const auto input = constantBufferOf (2, 2 * measure, 0.3f);

    p.recordNewClip();
    EXPECT_EQ (p.getClip().getLength(), measure);

    rig.feed (input, 199 * blockSize);   // 95520 written: the last block still fitted with 100 to spare
    EXPECT_EQ (p.getClip().getLength(), measure);
    rig.feed (input, blockSize);         // the next one does not: a measure more
    EXPECT_EQ (p.getClip().getLength(), 2 * measure);

    rig.feed (input, 40 * blockSize);
    p.triggerStopRecording();
    EXPECT_FALSE (p.isRecording());
    EXPECT_EQ (p.getClip().getLength(), 240 * blockSize);
    EXPECT_NEAR (clipSample (p, 240 * blockSize - 10), 0.3f, 1.0e-6f);

    // Less than a measure in a loop leaves the clip as it was recorded, and nothing waits.
    RecordingRig loop;
    loop.player.setPlayMode (SamplePlayer::Loop);
    loop.player.recordNewClip();
    loop.feed (input, 40 * blockSize);
    loop.player.stopRecording();
    EXPECT_FALSE (loop.player.isStopRecordingRequested());
    EXPECT_FALSE (loop.player.isRecordThreadRunning());
}

TEST (Recording, StackingReplacesOrAddsByStackDecay)
{
    struct Case { const char* what; float decay; float expected; };
    for (auto c : { Case { "decay 0 replaces the loop", 0.0f, 0.25f }, Case { "decay 100 % adds on top", 100.0f, 0.75f } })
    {
        RecordingRig rig;
        auto& p = rig.player;
        rig.loadBuffer (constantBufferOf (2, measure, 0.5f));
        p.getControlParameter (SamplePlayer::stackDecayParam)->setParamValue (c.decay);

        rig.press (SamplePlayer::launchParam);
        rig.run (blockSize);
        const auto start = (int) p.getPosition();

        p.setStacking (true, true);
        EXPECT_TRUE (p.isStacking());
        EXPECT_EQ (p.paramValue (SamplePlayer::stackParam), 1.0f);
        rig.fed = 0;
        rig.feed (constantBufferOf (2, 10 * blockSize, 0.25f), 10 * blockSize);

        // The overdub fades in over 1000 samples, then writes at full gain.
        EXPECT_NEAR (clipSample (p, start + 10), 0.5f, 0.01f) << c.what;
        for (int i = start + 1200; i < start + 9 * blockSize; i += 301)
            ASSERT_NEAR (clipSample (p, i), c.expected, 1.0e-5f) << c.what << " at " << i;
        EXPECT_NEAR (clipSample (p, start + 20 * blockSize), 0.5f, 1.0e-6f) << "beyond the overdub the clip is untouched";
    }
}

TEST (Recording, StackingAskedForDuringARecordingFollowsIt)
{
    for (auto cancelled : { false, true })
    {
        RecordingRig rig;
        auto& p = rig.player;
        p.recordNewClip();
        rig.feed (constantBufferOf (2, 4 * blockSize, 0.2f), 4 * blockSize);

        p.setStacking (true, true);
        EXPECT_FALSE (p.isStacking()) << "not while recording";
        if (cancelled)
            p.setStacking (false, true);

        p.triggerStopRecording();
        EXPECT_EQ (p.isStacking(), ! cancelled);
    }
}

} // namespace recordingTest

#include "dsp/FFT_History.h"
#include "DspTestSignals.h"
#include "FFTTestSupport.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace fFTHistoryTest
{
namespace
{
    using Position = juce::AudioPlayHead::PositionInfo;

    Position at (double ppq, juce::Optional<juce::AudioPlayHead::TimeSignature> signature, double bpm = 120.0)
    {
        Position p;
        p.setPpqPosition (ppq);
        p.setTimeSignature (signature);
        p.setBpm (bpm);
        return p;
    }

    /** The history's threads (the frame allocator, the filler) may wait seconds for a core on
        a busy machine: the bound only ends a wait for what never comes. */
    bool waitFor (const std::function<bool()>& condition, int timeoutMs = 60000)
    {
        return lumenara::test::pumpUntil (condition, timeoutMs);
    }

    /** A history over an engine that captures a 1 kHz tone at 44.1 kHz, 120 bpm in 4/4. */
    struct FrameHistory : public ::testing::Test
    {
        FrameHistory()
        {
            engine.setPlayHead (&transport.head);
            engine.prepareToPlay (44100.0, 512);
            engine.setResolution (4000);
            engine.setCaptureEnabled (true);
            history = std::make_unique<FFT_History> (&engine);
        }

        ~FrameHistory() override
        {
            history.reset();
        }

        /** Captures the tone from host sample `from` up to (not including) `to`. */
        void capture (int from, int to)
        {
            juce::MidiBuffer midi;

            for (int start = from; start < to; start += 512)
            {
                const auto n = juce::jmin (512, to - start);
                juce::AudioBuffer<float> block (2, n);

                for (int i = 0; i < n; ++i)
                {
                    const auto x = (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (start + i) / 44100.0);
                    block.setSample (0, i, x);
                    block.setSample (1, i, x);
                }

                transport.head.info.setTimeInSamples ((juce::int64) start);
                engine.processBlock_internal (block, midi);
            }
        }

        void moveTransport (double ppq, bool playing)
        {
            transport.head.info.setPpqPosition (ppq);
            transport.head.info.setIsPlaying (playing);
            transport.apply();
        }

        ffttest::SharedTransport transport;
        FFTProcessor engine;
        std::unique_ptr<FFT_History> history;
    };
}

TEST (FFT_History, TheStepFollowsTheBarPosition)
{
    using TS = juce::AudioPlayHead::TimeSignature;

    const std::tuple<Position, int> cases[] {
        { at (2.0, TS { 4, 4 }), 64 },          // half way through a 4/4 bar
        { at (6.0, TS { 4, 4 }), 64 },          // the same place in the next bar
        { at (3.5, TS { 7, 8 }), 64 },          // 7/8 counts bars of 7 quarter notes
        { at (1.0, TS { 1, 4 }), 64 },          // a numerator below 2 counts as 2
        { at (10.0, TS { 32, 4 }), 64 },        // and one above 20 as 20
        { at (1.0, {}), 64 },                   // no time signature: bars of two beats
        { at (2.0, TS { 4, 4 }, 0.0), 0 },      // a tempo of 0 stands still
        { at (-1.0, TS { 4, 4 }), 0 },          // before the song's start
    };

    for (const auto& [position, step] : cases)
        EXPECT_EQ (FFT_History::targetFrameFor (position), step)
            << position.getPpqPosition().orFallback (0.0);
}

TEST_F (FrameHistory, FillsTheFramesUpToTheTransportOnItsOwnThread)
{
    EXPECT_EQ (history->getThreadName(), "Frame Allocator");
    EXPECT_EQ (history->getNumFrames(), FFT_History::numFrames);
    EXPECT_EQ (history->getFrameSize(), 4096);

    // Audio up to 60000 samples: every frame before the middle of the bar is complete.
    capture (0, 60000);
    moveTransport (2.0, true);
    history->startThread();

    ASSERT_TRUE (waitFor ([this] { return history->getCurrentFrame() == 64; }));

    const auto hop = 88200 / FFT_History::numFrames;
    const auto toneBin = (int) std::round (1000.0 * 4096 / 44100.0);

    for (int index = 0; index < FFT_History::numFrames; ++index)
    {
        history->withFrame (index, [&] (const FFT_Frame& frame)
        {
            EXPECT_EQ (frame.isEmpty, index >= 64) << index;

            if (frame.isEmpty)
                return;

            EXPECT_FLOAT_EQ (frame.startFraction, (float) (hop * index) / 88200.0f);
            EXPECT_NEAR (frame.spectrumStats.maximumIndex, toneBin, 1.0f) << index;
            EXPECT_GT (*std::max_element (frame.melSpectrum.begin(), frame.melSpectrum.end()), 0.0f);
            EXPECT_NE (frame.mfcc[1], 0.0f);
        });
    }

    // Catching up waits for audio: the frames past the written audio stay empty until it
    // arrives.
    moveTransport (3.5, true);
    juce::Thread::sleep (50);
    EXPECT_LT (history->getCurrentFrame(), 112);

    capture (60000, 88200);
    ASSERT_TRUE (waitFor ([this] { return history->getCurrentFrame() == 112; }));
}

TEST_F (FrameHistory, StoppedTransportHoldsAtTheStartWithTheCaptureCleared)
{
    capture (0, 20000);
    moveTransport (2.0, false);
    history->startThread();

    ASSERT_TRUE (waitFor ([this] { return engine.getCaptureWritePosition() == 0; }));

    engine.setResolution (512);
    FFT_Frame frame (512);
    engine.read_STFT (10000, 512, frame);
    EXPECT_TRUE (std::all_of (frame.timeData.begin(), frame.timeData.end(), [] (float x) { return x == 0.0f; }));
    EXPECT_EQ (history->getCurrentFrame(), 0);
}

TEST_F (FrameHistory, ANewResolutionRebuildsEveryFrameBeforeMoreAreFilled)
{
    capture (0, 60000);
    moveTransport (1.0, true);
    history->startThread();
    ASSERT_TRUE (waitFor ([this] { return history->getCurrentFrame() == 32; }));

    moveTransport (0.0, false);
    ASSERT_TRUE (waitFor ([this] { return history->getCurrentFrame() == 0; }));

    engine.setResolution (2048);
    ASSERT_TRUE (waitFor ([this] { return history->getFrameSize() == 2048; }));

    for (int index = 0; index < FFT_History::numFrames; ++index)
    {
        history->withFrame (index, [index] (const FFT_Frame& frame)
        {
            EXPECT_EQ (frame.getResolution(), 2048) << index;
            EXPECT_TRUE (frame.isEmpty) << index;
        });
    }

    moveTransport (1.0, true);
    capture (0, 60000);
    ASSERT_TRUE (waitFor ([this] { return history->getCurrentFrame() == 32; }));

    history->withFrame (5, [] (const FFT_Frame& frame) { EXPECT_FALSE (frame.isEmpty); });
}

} // namespace fFTHistoryTest

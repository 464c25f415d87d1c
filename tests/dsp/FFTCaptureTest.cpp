#include "dsp/CopyToCircularBuffer.h"
#include "dsp/FFTProcessor.h"
#include "dsp/FFT_Frame.h"
#include "FFTTestSupport.h"

#include <gtest/gtest.h>

namespace fFTCaptureTest
{
namespace
{
    /** An engine capturing at 44.1 kHz, 120 bpm in 4/4: a measure of 88200 samples. */
    struct FFTCapture : public ::testing::Test
    {
        FFTCapture()
        {
            engine.setPlayHead (&transport.head);
            engine.prepareToPlay (44100.0, 512);
            engine.setCaptureEnabled (true);
        }

        /** Runs the engine's own block step on a block of n samples at a host position (none
            for a host without sample positions); left holds first + i, right first + i + 1. */
        void captureAt (juce::Optional<juce::int64> position, int n, float first = 0.0f)
        {
            transport.head.info.setTimeInSamples (position);
            juce::AudioBuffer<float> block (2, n);

            for (int i = 0; i < n; ++i)
            {
                block.setSample (0, i, first + (float) i);
                block.setSample (1, i, first + (float) i + 1.0f);
            }

            juce::MidiBuffer midi;
            engine.processBlock_internal (block, midi);
        }

        ffttest::SharedTransport transport;
        FFTProcessor engine;
    };
}

TEST_F (FFTCapture, BlocksLandAtTheirPlaceInTheMeasureAcrossItsEnd)
{
    ASSERT_EQ (engine.getCaptureLength(), 88200);

    captureAt (88000, 512);
    EXPECT_EQ (engine.getCaptureWritePosition(), 312);

    // A frame from 100 samples before the block: silence, then the block's channel average,
    // continuing past the end of the measure at its start.
    engine.setResolution (512);
    FFT_Frame frame (512);
    ASSERT_TRUE (engine.read_STFT (87900, 512, frame));

    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (frame.timeData[i], 0.0f) << i;
    for (int i = 100; i < 512; ++i)
        ASSERT_EQ (frame.timeData[i], (float) (i - 100) + 0.5f) << i;
    for (int i = 512; i < 1024; ++i)
        ASSERT_EQ (frame.timeData[i], 0.0f) << i;

    EXPECT_FALSE (frame.isEmpty);
    EXPECT_FLOAT_EQ (frame.startFraction, 87900.0f / 88200.0f);
    EXPECT_FLOAT_EQ (frame.lengthFraction, 512.0f / 88200.0f);

    // Only frames of the transform's size are cut.
    EXPECT_FALSE (engine.read_STFT (0, 256, frame));
}

TEST_F (FFTCapture, EveryHostPositionMapsIntoTheMeasure)
{
    // Pre-roll counts back from the end of the measure.
    captureAt (-100, 512);
    EXPECT_EQ (engine.getCaptureWritePosition(), 412);

    // Without a sample position the block follows the previous one.
    captureAt ({}, 512);
    EXPECT_EQ (engine.getCaptureWritePosition(), 924);

    // A block longer than a (fast, short) measure keeps its newest samples where they belong.
    transport.head.info.setBpm (600.0);
    transport.head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 2, 4 });
    transport.apply();

    captureAt (0, 10000, 1.0f);
    ASSERT_EQ (engine.getCaptureLength(), 8820);
    EXPECT_EQ (engine.getCaptureWritePosition(), 10000 % 8820);

    engine.setResolution (512);
    FFT_Frame frame (512);
    ASSERT_TRUE (engine.read_STFT (1180 - 512, 512, frame));
    EXPECT_EQ (frame.timeData[511], 1.0f + 9999.0f + 0.5f);
}

TEST_F (FFTCapture, AppendedBlocksFollowOneAnotherWhateverTheHostsPosition)
{
    captureAt (1000, 512);
    ASSERT_EQ (engine.getCaptureWritePosition(), 1512);

    transport.head.info.setTimeInSamples (50000);
    juce::AudioBuffer<float> block (2, 512);
    for (int i = 0; i < 512; ++i)
        for (int c = 0; c < 2; ++c)
            block.setSample (c, i, 7.0f);

    engine.writeToSTFTBuffer (block);
    EXPECT_EQ (engine.getCaptureWritePosition(), 2024);

    engine.setResolution (512);
    FFT_Frame frame (512);
    ASSERT_TRUE (engine.read_STFT (1512, 512, frame));
    EXPECT_EQ (frame.timeData[0], 7.0f);
    EXPECT_EQ (frame.timeData[511], 7.0f);

    // Across the end of the measure it goes on at its start.
    for (int i = 0; i < 172; ++i)
        engine.writeToSTFTBuffer (block);
    EXPECT_EQ (engine.getCaptureWritePosition(), (2024 + 172 * 512) % 88200);
}

TEST_F (FFTCapture, ATempoChangeClearsWhatWasCaptured)
{
    captureAt (1000, 512, 1.0f);

    transport.head.info.setBpm (60.0);
    transport.apply();
    captureAt (50000, 512, 1.0f);

    ASSERT_EQ (engine.getCaptureLength(), 176400);

    engine.setResolution (512);
    FFT_Frame frame (512);
    ASSERT_TRUE (engine.read_STFT (1000, 512, frame));

    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (frame.timeData[i], 0.0f) << i;

    engine.resetSTFT();
    EXPECT_EQ (engine.getCaptureWritePosition(), 0);
    ASSERT_TRUE (engine.read_STFT (50000, 512, frame));
    EXPECT_EQ (frame.timeData[10], 0.0f);
}

TEST_F (FFTCapture, AFrameIsAvailableOnlyOnceTheWritePositionHasLeftIt)
{
    struct Case { int start, length, writePosition; bool available; };

    const Case cases[] {
        { 1000, 2048, 1500, false },
        { 1000, 2048, 3100, true },
        { 1000, 2048, 500, true },
        { 87000, 2048, 87500, false },   // wraps past the end of the measure
        { 87000, 2048, 200, false },
        { 87000, 2048, 1000, true },
    };

    for (const auto& c : cases)
    {
        captureAt (c.writePosition - 100, 100);
        ASSERT_EQ (engine.getCaptureWritePosition(), c.writePosition);
        EXPECT_EQ (engine.is_STFT_available (c.start, c.length), c.available)
            << c.start << " + " << c.length << " at " << c.writePosition;
    }
}

TEST (CopyToCircularBuffer, WrapsRampsAndKeepsTheNewestOfALongBlock)
{
    const auto copy = [] (int length, juce::int64 position, std::vector<float> values, float g0, float g1)
    {
        juce::AudioBuffer<float> ring (1, length), block (1, (int) values.size());
        ring.clear();
        block.copyFrom (0, 0, values.data(), (int) values.size());
        CopyToCircularBuffer (&ring, position, &block, g0, g1);
        return std::vector<float> (ring.getReadPointer (0), ring.getReadPointer (0) + length);
    };

    // The gain moves from the first sample to after the last, across the wrap.
    EXPECT_EQ (copy (10, 8, { 1, 1, 1, 1 }, 0.0f, 1.0f),
               (std::vector<float> { 0.5f, 0.75f, 0, 0, 0, 0, 0, 0, 0.0f, 0.25f }));

    // Positions beyond the ring and before it wrap.
    EXPECT_EQ (copy (4, -1, { 1, 2 }, 1.0f, 1.0f), (std::vector<float> { 2, 0, 0, 1 }));
    EXPECT_EQ (copy (4, 9, { 1, 2 }, 1.0f, 1.0f), (std::vector<float> { 0, 1, 2, 0 }));

    // Six samples into a ring of four: the newest four, each where it would have landed.
    EXPECT_EQ (copy (4, 0, { 1, 2, 3, 4, 5, 6 }, 1.0f, 1.0f), (std::vector<float> { 5, 6, 3, 4 }));
}

} // namespace fFTCaptureTest

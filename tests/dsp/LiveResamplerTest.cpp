/*
 * Reads short synthetic buffers through a LiveResampler and compares the result with values worked
 * out from the read position. Ramps make a sample's value equal its index, constant buffers show
 * gain changes, and sines show what filtering and interpolation do to a tone. The resampler keeps
 * state between calls (a fade, filter memory, interpolator history), so a test prepares its own
 * instance and, where that state would disturb the measurement, first runs a warm-up read or looks
 * only at later samples. Output buffers are cleared, or filled with a known value, before the
 * read.
 */
#include "dsp/LiveResampler.h"
#include "DspTestSignals.h"

#include <gtest/gtest.h>

namespace liveResamplerTest
{
namespace
{
    // Sample i holds the value i, so a linearly interpolated read at position p returns p itself
    // and the output shows directly where it was read.
    juce::AudioBuffer<float> rampBuffer (int channels, int length)
    {
        juce::AudioBuffer<float> buffer (channels, length);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, (float) i);

        return buffer;
    }

    // With a constant source, interpolation cannot change the value, so a departure from it in the
    // output comes from a gain or from a sample that was not written.
    juce::AudioBuffer<float> filled (int channels, int length, float value)
    {
        juce::AudioBuffer<float> buffer (channels, length);

        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, length);

        return buffer;
    }

    // The same wave goes into each channel; the frequency is in cycles per sample, so 0.01 repeats
    // after 100 samples.
    juce::AudioBuffer<float> sineBuffer (int channels, int length, double cyclesPerSample)
    {
        const auto wave = dsptest::sine (length, cyclesPerSample, 1.0);
        juce::AudioBuffer<float> buffer (channels, length);

        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (c, 0, wave.data(), length);

        return buffer;
    }
}

TEST (LiveResampler, LinearWholeBufferReadsStayInsideTheSource)
{
    LiveResampler resampler;
    resampler.prepareToPlay (44100);
    resampler.useFilters = false;

    auto source = rampBuffer (2, 100);
    juce::AudioBuffer<float> destination (2, 400);
    destination.clear();

    resampler.resampleBufferNewPlaySpeed (source, destination);

    // The step is (100 - 1) / 400 = 0.2475 source samples, not 100 / 400. The last read is then at
    // 399 * 0.2475 = 98.75, between samples 98 and 99, so interpolation never needs a sample 100.
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < 400; ++j)
            ASSERT_NEAR (destination.getSample (c, j), 0.2475f * j, 1.0e-3f) << j;

    EXPECT_LT (destination.getSample (0, 399), 99.0f);
}

TEST (LiveResampler, WholeBufferDecimationIsLowPassedFirst)
{
    // A tone at 0.45 of the source rate, read at ratio 3, folds into the copy unless filtered.
    auto readAt = [] (bool filtered)
    {
        LiveResampler resampler;
        resampler.prepareToPlay (48000);
        resampler.useFilters = filtered;

        // 12001 samples make the step (12001 - 1) / 4000 exactly 3. The tone then advances 0.45 *
        // 3 = 1.35 cycles per output sample, which looks the same as 0.35 cycles, and that is bin
        // 700 of the 2000 samples measured.
        auto source = sineBuffer (2, 12001, 0.45);
        juce::AudioBuffer<float> destination (2, 4000);
        destination.clear();
        resampler.resampleBufferNewPlaySpeed (source, destination);
        // Only the second half is measured, so the filter's start-up does not count.
        return dsptest::amplitudeAtBin (destination.getReadPointer (0) + 2000, 2000, 700);
    };

    EXPECT_GT (readAt (false), 0.9);
    EXPECT_LT (readAt (true), 0.5) << "a first-order filter: clearly lower, not gone";
}

TEST (LiveResampler, InterpolatorReadsHandleMonoAndKeepTheWaveform)
{
    // Mono buffers must not be read or written as if they had a second channel.
    for (bool lagrange : { true, false })
    {
        LiveResampler resampler;
        resampler.prepareToPlay (44100);
        resampler.useFilters = false;

        auto source = sineBuffer (1, 4000, 0.01);
        juce::AudioBuffer<float> destination (1, 2000);
        destination.clear();

        if (lagrange)
            resampler.resampleUsingLagrange (source, destination);
        else
            resampler.resampleUsingWindowedSinc (source, destination);

        // At ratio 2 the copy holds 20 cycles of the tone in its 2000 samples.
        EXPECT_NEAR (dsptest::amplitudeAtBin (destination.getReadPointer (0), 2000, 40), 1.0, 0.08) << lagrange;
    }
}

TEST (LiveResampler, WholeBufferReadStopsWhenItsThreadIsToldToExit)
{
    // The read has to run on a juce::Thread, since the exit flag it must notice belongs to the
    // thread it is called from.
    struct Worker : juce::Thread
    {
        Worker() : juce::Thread ("resample worker") {}

        void run() override
        {
            LiveResampler resampler;
            resampler.prepareToPlay (44100);
            auto source = rampBuffer (2, 1000);
            destination.setSize (2, 500);
            // A marker the ramp source cannot produce: a sample still at -7 was neither written
            // nor cleared.
            juce::FloatVectorOperations::fill (destination.getWritePointer (0), -7.0f, 500);
            juce::FloatVectorOperations::fill (destination.getWritePointer (1), -7.0f, 500);

            // Raised by the worker itself before the read begins, so the outcome does not depend
            // on timing between two threads.
            signalThreadShouldExit();
            resampler.resampleBufferNewPlaySpeed (source, destination);
        }

        // A member rather than a local of run(), so the test can still inspect it after the thread
        // has ended.
        juce::AudioBuffer<float> destination;
    } worker;

    worker.startThread();
    // The samples may be looked at only once the thread has finished, as it writes the same
    // buffer.
    ASSERT_TRUE (worker.waitForThreadToExit (10000));
    EXPECT_EQ (worker.destination.getSample (0, 0), -7.0f);
    EXPECT_EQ (worker.destination.getSample (1, 499), -7.0f);
}

TEST (LiveResampler, CircularReadSilencesAJumpAndFadesBackIn)
{
    LiveResampler resampler;
    resampler.prepareToPlay (44100);

    auto circular = filled (2, 4096, 1.0f);
    juce::AudioBuffer<float> output (2, 1200);
    output.clear();

    // Settle the fade first, so only the jump is measured.
    std::vector<float> steady (2000, 1.0f);
    juce::AudioBuffer<float> scratch (2, 2000);
    resampler.resampleFromCircularBuffer (circular, scratch, steady.data(), 0.0f, 2000);

    std::vector<float> speeds (1200, 1.0f);
    // A single step of 65 samples is what counts as a jump. Starting this read at 100, although
    // the one before ended near 2000, must not add a second entry to jumpPositions.
    speeds[10] = 65.0f;
    resampler.resampleFromCircularBuffer (circular, output, speeds.data(), 100.0f, 1200);

    EXPECT_EQ (resampler.jumpPositions, juce::Array<float> ({ 10.0f }));
    EXPECT_EQ (output.getSample (0, 9), 1.0f);   // the fade-in ends at unity
    EXPECT_EQ (output.getSample (0, 10), 0.0f);
    EXPECT_EQ (output.getSample (1, 10), 0.0f);
    // The gain climbs by 0.001 per sample from zero at sample 10. A thousand steps bring it to
    // sample 1010, where it must still be just short of one, and sample 1011 must be exactly one.
    EXPECT_NEAR (output.getSample (0, 11), 0.001f, 1.0e-6f);
    EXPECT_LT (output.getSample (0, 1010), 1.0f);
    EXPECT_EQ (output.getSample (0, 1011), 1.0f);
}

TEST (LiveResampler, CircularReadOutsideTheBufferLeavesTheOutput)
{
    LiveResampler resampler;
    resampler.prepareToPlay (44100);

    auto circular = filled (1, 64, 1.0f);
    auto output = filled (1, 1, 7.0f);
    const float speed = 0.0f;

    // (The read position is wrapped into the buffer after the sample, so only the first
    // sample of a read can lie outside.)
    for (float position : { -3.0f, 64.0f, 500.0f })
    {
        resampler.resampleFromCircularBuffer (circular, output, &speed, position, 1);
        EXPECT_EQ (output.getSample (0, 0), 7.0f) << position;
    }
}

TEST (LiveResampler, CircularReadIsTheSameValueInEitherDirection)
{
    auto circular = rampBuffer (1, 64);

    // The starts and speeds are picked so that no fractional position falls between samples 63 and
    // 0, where the ramp drops back and interpolation would not return the position.
    struct Case { float start, speed; };

    for (auto c : { Case { 20.0f, -1.0f }, Case { 20.0f, 1.0f }, Case { 20.5f, -0.5f }, Case { 20.25f, 0.0f }, Case { 3.0f, -2.0f } })
    {
        LiveResampler resampler;
        resampler.prepareToPlay (44100);
        // 2000 samples are more than the fade-in takes, so the four values measured afterwards
        // have full gain.
        std::vector<float> warm (2000, 1.0f);
        juce::AudioBuffer<float> scratch (1, 2000);
        resampler.resampleFromCircularBuffer (circular, scratch, warm.data(), 0.0f, 2000);

        juce::AudioBuffer<float> output (1, 4);
        std::vector<float> speeds (4, c.speed);
        resampler.resampleFromCircularBuffer (circular, output, speeds.data(), c.start, 4);

        for (int i = 0; i < 4; ++i)
        {
            // Adding 64 before the remainder keeps it positive for reads that run below zero:
            // start 3 at speed -2 visits 3, 1, 63 and 61.
            auto position = std::fmod (c.start + i * c.speed + 64.0f, 64.0f);
            EXPECT_NEAR (output.getSample (0, i), position, 1.0e-4f) << c.start << " " << c.speed << " " << i;
        }
    }
}

TEST (LiveResampler, SpeedArrayReadAddsIntoItsOutput)
{
    LiveResampler resampler;
    resampler.prepareToPlay (44100);
    resampler.useFilters = false;

    auto source = rampBuffer (2, 100);
    auto output = filled (2, 8, 1000.0f);

    juce::Array<float> speeds;
    speeds.insertMultiple (0, 0.5f, 8);
    const auto end = resampler.resample_Using_Freq_Array (&source, output, speeds, 10.0f);

    // The returned position is that of the next sample, 10 + 8 * 0.5 = 14, and not that of the
    // last one read, 13.5. A caller can pass it straight in as the next start.
    EXPECT_FLOAT_EQ (end, 14.0f);

    // The output started at 1000, so the last value is 1000 + 13.5; a read that replaced its
    // output would leave 13.5.
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (output.getSample (1, i), 1000.0f + 10.0f + 0.5f * i, 1.0e-3f) << i;
}

TEST (LiveResampler, SpeedArrayDecimationFiltersTheSource)
{
    // Source at Nyquist (+1, -1, …): read at speed 2 without a filter it lands on +1 every
    // time; the pre-filter takes the tone out before the samples are picked.
    juce::AudioBuffer<float> source (1, 4000);

    for (int i = 0; i < 4000; ++i)
        source.setSample (0, i, i % 2 == 0 ? 1.0f : -1.0f);

    auto readAt = [&source] (bool filtered)
    {
        LiveResampler resampler;
        resampler.prepareToPlay (44100);
        resampler.useFilters = filtered;

        juce::AudioBuffer<float> output (1, 1000);
        output.clear();
        juce::Array<float> speeds;
        speeds.insertMultiple (0, 2.0f, 1000);
        resampler.resample_Using_Freq_Array (&source, output, speeds, 0.0f);
        // The peak is taken over the second half only, after the filter has settled. The read ends
        // at position 1998, well inside the 4000 samples.
        return output.getMagnitude (0, 500, 500);
    };

    EXPECT_GT (readAt (false), 0.99f);
    EXPECT_LT (readAt (true), 0.05f);
}

TEST (LiveResampler, FastSpeedArrayReadsLandOnTheSamplesAtWholePositions)
{
    // (Kept below 100, which the read treats as a runaway filter.)
    auto source = rampBuffer (1, 200);
    // The ramp's peak becomes 199 * 0.25 = 49.75.
    source.applyGain (0.25f);

    struct Case { float start, speed; };

    // The cases cover forwards, backwards (150 down to 93) and a fractional start whose second
    // sample lands on 12 and so must read 3.
    for (auto c : { Case { 10.0f, 2.0f }, Case { 150.0f, -3.0f }, Case { 10.5f, 1.5f } })
    {
        LiveResampler resampler;
        resampler.prepareToPlay (44100);
        resampler.useFilters = false;

        juce::AudioBuffer<float> output (1, 20);
        output.clear();
        juce::Array<float> speeds;
        speeds.insertMultiple (0, c.speed, 20);
        resampler.resample_Using_Freq_Array (&source, output, speeds, c.start);

        // The first sample of a read interpolates from where the previous read left the
        // filter; from the second on, every value is the source at its position.
        for (int i = 1; i < 20; ++i)
            EXPECT_NEAR (output.getSample (0, i), 0.25f * (c.start + c.speed * i), 1.0e-4f) << c.speed << " " << i;
    }
}

TEST (LiveResampler, FilterDesignedForSpeedOneStillDiesAway)
{
    // At speed 1 the cutoff sits at Nyquist, where a first-order low-pass has its pole on
    // the unit circle: a tone at Nyquist would ring on for ever after the signal stops.
    LiveResampler resampler;
    resampler.prepareToPlay (48000);

    juce::AudioBuffer<float> source (1, 8000);
    source.clear();
    // A fixed seed gives the same noise on each run, so the limits below are not a matter of luck.
    juce::Random random (5);

    for (int i = 0; i < 2000; ++i)
        source.setSample (0, i, random.nextFloat() * 2.0f - 1.0f);

    juce::Array<float> speeds;
    // The 100 fast samples cover 150 source positions, so from there output i reads position i +
    // 50. The noise, which stops at source sample 2000, therefore ends at output 1950.
    speeds.insertMultiple (0, 1.5f, 100);
    speeds.insertMultiple (100, 1.0f, 3000);

    juce::AudioBuffer<float> output (1, 3100);
    output.clear();
    resampler.resample_Using_Freq_Array (&source, output, speeds, 0.0f);

    EXPECT_GT (output.getMagnitude (0, 0, 1000), 0.1f);
    // Outputs 2600 to 3099 read silence that began 650 samples earlier, so whatever is left there
    // is the filter ringing. The check above makes sure that a signal did pass before.
    EXPECT_LT (output.getMagnitude (0, 2600, 500), 1.0e-4f);
}

TEST (LiveResampler, SpeedArrayReadsContinueAcrossCalls)
{
    const auto source = sineBuffer (2, 8000, 0.02);

    for (float speed : { 2.3f, 0.7f, -2.0f, -1.5f })
    {
        // Backward reads start near the end. The longest run, 2400 samples at 2.3, covers 5520
        // positions, so no read leaves the 8000 samples.
        const auto start = speed > 0 ? 0.0f : 7990.0f;

        // Two instances, because each must carry its own filter and interpolator state: one
        // through a single call, the other through eight.
        LiveResampler whole, pieces;
        whole.prepareToPlay (44100);
        pieces.prepareToPlay (44100);

        juce::AudioBuffer<float> once (2, 2400), blocks (2, 2400);
        once.clear();
        blocks.clear();

        juce::Array<float> speeds;
        speeds.insertMultiple (0, speed, 2400);
        auto* src = const_cast<juce::AudioBuffer<float>*> (&source);
        whole.resample_Using_Freq_Array (src, once, speeds, start);

        auto position = start;

        for (int b = 0; b < 2400; b += 300)
        {
            // Refers to the memory of blocks from sample b on without copying, so the result lands
            // in its place in the full output.
            juce::AudioBuffer<float> block (blocks.getArrayOfWritePointers(), 2, b, 300);
            juce::Array<float> blockSpeeds;
            blockSpeeds.insertMultiple (0, speed, 300);
            // Feeding the returned position back in is what joins the blocks; restarting from a
            // computed position would not test it.
            position = pieces.resample_Using_Freq_Array (src, block, blockSpeeds, position);
        }

        for (int i = 0; i < 2400; ++i)
            ASSERT_NEAR (once.getSample (0, i), blocks.getSample (0, i), 2.0e-3f) << "speed " << speed << " sample " << i;
    }
}

TEST (LiveResampler, RiaaTiltsLowsAgainstHighs)
{
    LiveResampler resampler;
    resampler.prepareToPlay (44100);

    // The resampler is captured by reference, so setting riaaEnabled between calls changes what
    // the later ones measure.
    auto gainThrough = [&resampler] (double frequency, bool recording)
    {
        auto buffer = sineBuffer (2, 44100, frequency / 44100.0);

        if (recording)
            resampler.apply_RIAA_Recording (buffer, 0);
        else
            resampler.apply_RIAA_Playback (buffer, 0);

        // The buffer is one second long and the peak is taken from its second half, leaving the
        // filters half a second to settle. Even at 20 Hz that half holds ten full cycles.
        return dsptest::toDecibels (buffer.getMagnitude (0, 22050, 22050));
    };

    EXPECT_NEAR (gainThrough (1000.0, true), 0.0, 0.01) << "switched off by default";

    resampler.riaaEnabled = true;
    EXPECT_LT (gainThrough (20.0, true), -6.0);
    EXPECT_GT (gainThrough (15000.0, true), 6.0);
    EXPECT_GT (gainThrough (20.0, false), 6.0);
    EXPECT_LT (gainThrough (15000.0, false), -6.0);

    // A single channel goes through with the curve switched on, so the filter must cope without a
    // second one.
    auto mono = sineBuffer (1, 512, 0.01);
    resampler.apply_RIAA_Playback (mono, 100);
    EXPECT_EQ (mono.getNumChannels(), 1);
}

} // namespace liveResamplerTest

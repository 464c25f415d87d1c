/*
 * Checks SimpleResampler in its two uses: shrinking a whole table to one shorter period, and
 * reading a source at a constant or per-sample speed. Sources whose values reveal the read
 * position test the interpolation, while sines measured at single frequency bins test the
 * pre-filter. Each resampler is reset before it renders audio, and then carries its filter state
 * and read index from call to call. Tests of pure interpolation switch the pre-filter off, since
 * it would alter the values they compare.
 */
#include "dsp/SimpleResampler.h"
#include "DspTestSignals.h"

#include <gtest/gtest.h>

namespace simpleResamplerTest
{
namespace
{
    /** One period of a table: harmonics given as (number, amplitude) plus an offset. */
    juce::Array<float> periodicTable (int length, std::initializer_list<std::pair<int, double>> harmonics, float offset = 0.0f)
    {
        // The table stops one sample short of repeating its start, so it joins up with itself and
        // each harmonic falls on a whole bin.
        juce::Array<float> table;

        for (int i = 0; i < length; ++i)
        {
            double v = offset;

            for (auto [number, amplitude] : harmonics)
                v += amplitude * std::sin (juce::MathConstants<double>::twoPi * number * i / length);

            table.add ((float) v);
        }

        return table;
    }

    juce::Array<float> zeros (int length)
    {
        juce::Array<float> a;
        a.insertMultiple (0, 0.0f, length);
        return a;
    }

    std::vector<float> ramp (int length)
    {
        std::vector<float> values ((size_t) length);

        // Each value equals its index, so an output sample shows directly which position was read.
        for (int i = 0; i < length; ++i)
            values[(size_t) i] = (float) i;

        return values;
    }

    /** The value of a periodic, linearly interpolated ramp source at any position. */
    float periodicRampAt (double position, int length)
    {
        const auto below = std::floor (position);
        const auto weight = position - below;
        // The second modulo brings negative remainders back into range. For position -0.75 and
        // length 100, below is -1, i0 is 99, i1 is 0 and the weight is 0.25, which gives 99 -
        // 24.75 = 74.25.
        const auto i0 = ((int) below % length + length) % length;
        const auto i1 = (i0 + 1) % length;
        return (float) (i0 + weight * (i1 - i0));
    }
}

TEST (SimpleResampler, WholeTableShrinksToOnePeriodWithoutMeanOrAliases)
{
    // The 100th harmonic lies above the 128-point copy's Nyquist limit (64): left alone it
    // would fold onto bin 28.
    const auto table = periodicTable (1024, { { 1, 1.0 }, { 3, 0.5 }, { 100, 1.0 } }, 0.3f);

    SimpleResampler resampler;
    resampler.reset (0.0f);
    auto copy = zeros (128);

    EXPECT_EQ (resampler.resampleBuffer (copy, table), 128.0);

    const auto* out = copy.begin();
    // The table's offset of 0.3 must be gone from the copy.
    EXPECT_NEAR (std::accumulate (out, out + 128, 0.0) / 128.0, 0.0, 1.0e-6);
    // 1 dB either way is a factor of 0.891 to 1.122, which the tolerance of 0.13 just covers.
    EXPECT_NEAR (dsptest::amplitudeAtBin (out, 128, 1), 1.0, 0.13) << "passband ripple is at most 1 dB";
    EXPECT_NEAR (dsptest::amplitudeAtBin (out, 128, 3), 0.5, 0.07);
    // The 100th harmonic would show up here, at 128 - 100 = 28.
    EXPECT_LT (dsptest::amplitudeAtBin (out, 128, 28), 0.01);

    // Exactly one period: nothing leaks into the bins between the harmonics.
    EXPECT_LT (dsptest::amplitudeAtBin (out, 128, 2), 0.01);
    EXPECT_LT (dsptest::amplitudeAtBin (out, 128, 5), 0.01);
}

TEST (SimpleResampler, RatioCloseToThePreviousOneStillGivesOnePeriod)
{
    // 1024 → 124 lies within 5 % of the earlier ratio 8, so the filters are not redesigned;
    // the interpolation must still use the exact ratio.
    const auto table = periodicTable (1024, { { 1, 1.0 } });

    SimpleResampler resampler;
    auto first = zeros (128), second = zeros (124);
    resampler.reset (0.0f);
    resampler.resampleBuffer (first, table);
    resampler.reset (0.0f);
    resampler.resampleBuffer (second, table);

    // 1024 / 124 is about 8.26, 3.2 % above 8. The value also shows that reset clears the signal
    // state but keeps the design.
    EXPECT_EQ (resampler.designedSpeed, 8.0);
    EXPECT_NEAR (dsptest::amplitudeAtBin (second.begin(), 124, 1), 1.0, 0.13);
    // Stepping by the old ratio of 8 would cover only 992 of the 1024 samples, and the incomplete
    // period would leak into this bin.
    EXPECT_LT (dsptest::amplitudeAtBin (second.begin(), 124, 2), 0.01);
}

TEST (SimpleResampler, EarlierDesignsLeaveNoSectionsBehind)
{
    const auto table = periodicTable (1024, { { 1, 1.0 }, { 5, 0.7 }, { 9, 0.4 } });

    SimpleResampler reused, fresh;
    auto eighth = zeros (128), sixtyFourthReused = zeros (16), sixtyFourthFresh = zeros (16);

    // The first pass designs for a ratio of 8, the second for 1024 / 16 = 64. Any filter section
    // left over from the first would make the result differ from that of the resampler that only
    // ever saw 64.
    reused.reset (0.0f);
    reused.resampleBuffer (eighth, table);
    reused.reset (0.0f);
    reused.resampleBuffer (sixtyFourthReused, table);

    fresh.reset (0.0f);
    fresh.resampleBuffer (sixtyFourthFresh, table);

    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR (sixtyFourthReused[i], sixtyFourthFresh[i], 1.0e-6f) << i;
}

TEST (SimpleResampler, EmptySourceOrDestination)
{
    SimpleResampler resampler;
    auto destination = zeros (8);
    // A marker that shows whether the call wrote to the destination despite the empty source.
    destination.set (0, 5.0f);

    EXPECT_EQ (resampler.resampleBuffer (destination, juce::Array<float>()), 0.0);
    EXPECT_EQ (destination[0], 5.0f);

    juce::Array<float> none;
    EXPECT_EQ (resampler.resampleBuffer (none, periodicTable (64, { { 1, 1.0 } })), 0.0);
}

TEST (SimpleResampler, RedesignsOnlyWhenTheSpeedMovesFivePercent)
{
    struct Case { float from, to; double designedAfter; };

    // From 1.0, a step to 1.04 keeps the design and one to 1.06 replaces it. From 0 a purely
    // relative limit would react to any speed, yet 0.015 must still keep the design and 0.03 must
    // replace it.
    for (auto c : { Case { 1.0f, 1.04f, 1.0 }, Case { 1.0f, 1.06f, 1.06f }, Case { 0.0f, 0.015f, 0.0 }, Case { 0.0f, 0.03f, 0.03f } })
    {
        SimpleResampler resampler;
        resampler.refreshCoefficients (c.from);
        resampler.refreshCoefficients (c.to);
        EXPECT_NEAR (resampler.designedSpeed, c.designedAfter, 1.0e-7) << c.from << " → " << c.to;
    }
}

TEST (SimpleResampler, LinearReadsLandOnTheInterpolatedSource)
{
    const auto source = ramp (100);

    struct Case { float start, speed; bool loop; };

    // Forward and backward, across the start of a looping source (negative positions) and
    // on whole positions going backwards.
    for (auto c : { Case { 3.0f, 0.25f, false }, Case { -0.75f, 0.5f, true }, Case { 2.0f, -1.0f, true },
                    Case { 15.0f, -1.0f, false }, Case { 1.3f, -0.7f, true }, Case { 98.2f, 0.45f, true } })
    {
        SimpleResampler resampler;
        resampler.usePreFilter = false;
        resampler.reset (0.0f);

        std::vector<float> out (16);
        const auto advance = resampler.resampleConstantRate (out.data(), source.data(), 100, c.start, 16, c.speed, c.loop);
        // The advance is the plain distance travelled, negative when going backwards and not
        // wrapped at the loop.
        EXPECT_NEAR (advance, 16.0 * c.speed, 1.0e-9);

        // The expected value always wraps, which also suits the cases without a loop because they
        // stay inside the source: 15 at speed -1 ends exactly on 0.
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR (out[(size_t) i], periodicRampAt (c.start + (double) i * c.speed, 100), 1.0e-4f)
                << "start " << c.start << " speed " << c.speed << " sample " << i;
    }
}

TEST (SimpleResampler, FirstReadAfterResetTakesTheSourceItself)
{
    // reset (0) stands for the silence before a note; it must not pose as the first sample.
    const std::vector<float> source { 5.0f, 6.0f, 7.0f, 8.0f };
    SimpleResampler resampler;
    resampler.usePreFilter = false;
    resampler.reset (0.0f);

    std::vector<float> out (4);
    resampler.resampleConstantRate (out.data(), source.data(), 4, 0.0f, 4, 0.5f, false);
    EXPECT_EQ (out, (std::vector<float> { 5.0f, 5.5f, 6.0f, 6.5f }));
}

TEST (SimpleResampler, ReadingPastTheEndRepeatsTheLastSample)
{
    const auto source = ramp (10);
    SimpleResampler resampler;
    resampler.usePreFilter = false;
    resampler.reset (0.0f);

    std::vector<float> out (8);
    // The positions run from 7 to 14 while the last sample is at 9, so everything from the third
    // output on must repeat it.
    resampler.resampleConstantRate (out.data(), source.data(), 10, 7.0f, 8, 1.0f, false);

    EXPECT_EQ (out[0], 7.0f);
    EXPECT_EQ (out[2], 9.0f);
    EXPECT_EQ (out[7], 9.0f);
}

TEST (SimpleResampler, FadesToSilenceAtStandstill)
{
    const std::vector<float> source (32, 1.0f);

    struct Case { float speed, level; };

    // The source is all ones, so the output is the fade gain itself. The expected levels follow
    // |speed| / 0.01: 0.005 gives 0.5 and -0.0025 gives 0.25.
    for (auto c : { Case { 0.0f, 0.0f }, Case { 0.005f, 0.5f }, Case { -0.0025f, 0.25f } })
    {
        SimpleResampler resampler;
        resampler.reset (0.0f);

        juce::Array<float> speeds;
        speeds.insertMultiple (0, c.speed, 8);
        // Filled with -1 so that a sample the resampler failed to write is noticed, even where
        // silence is expected.
        std::vector<float> out (8, -1.0f);

        const auto advance = resampler.resample (out.data(), source.data(), 32, 4.0f, speeds, false);
        EXPECT_NEAR (advance, 8.0 * c.speed, 1.0e-9);

        for (auto v : out)
            EXPECT_NEAR (v, c.level, 1.0e-6f) << c.speed;
    }
}

TEST (SimpleResampler, DecimationIsFilteredBeforeItFolds)
{
    // A tone at 0.45 of the source rate read at speed 3 folds to 0.35 of the output rate
    // (bin 700 of 2000); the pre-filter removes most of it first.
    const auto source = dsptest::sine (20000, 0.45, 1.0);

    auto readAt = [&source] (bool filtered)
    {
        SimpleResampler resampler;
        resampler.usePreFilter = filtered;
        resampler.reset (0.0f);

        std::vector<float> out (4000);
        resampler.resampleConstantRate (out.data(), source.data(), (int) source.size(), 0.0f, 4000, 3.0f, false);
        // The first 2000 outputs are skipped to leave out the filter's start-up. In the remaining
        // 2000 the folded tone, 3 * 0.45 = 1.35 or 0.35 of the output rate, completes exactly 700
        // periods.
        return dsptest::amplitudeAtBin (out.data() + 2000, 2000, 700);
    };

    EXPECT_GT (readAt (false), 0.9);
    EXPECT_LT (readAt (true), 0.1);
}

TEST (SimpleResampler, BlockByBlockReadsMatchOneLongRead)
{
    const auto source = dsptest::sine (6000, 0.03, 1.0);

    for (float speed : { 1.7f, 0.6f, -1.9f })
    {
        // Backward reads start near the end: 2000 samples at -1.9 cover 3800, so they finish near
        // 2190, still inside the source.
        const auto start = speed > 0 ? 0.0f : 5990.0f;
        SimpleResampler whole, pieces;
        whole.reset (0.0f);
        pieces.reset (0.0f);

        juce::Array<float> speeds;
        speeds.insertMultiple (0, speed, 2000);
        std::vector<float> once (2000), blocks (2000);
        whole.resample (once.data(), source.data(), 6000, start, speeds, false);

        // (Block starts are passed in single precision, hence a small tolerance; a sample
        // pushed twice or skipped by the pre-filter shows far above it.)
        double position = start;

        for (int b = 0; b < 2000; b += 250)
        {
            juce::Array<float> blockSpeeds;
            blockSpeeds.insertMultiple (0, speed, 250);
            // The next start is the sum of the returned advances, and pieces is not reset in
            // between, so its filter has to carry on exactly where the last block stopped.
            position += pieces.resample (blocks.data() + b, source.data(), 6000, (float) position, blockSpeeds, false);
        }

        for (int i = 0; i < 2000; ++i)
            ASSERT_NEAR (once[(size_t) i], blocks[(size_t) i], 5.0e-4f) << "speed " << speed << " sample " << i;
    }
}

TEST (SimpleResampler, EmptyReadsStillPrepareTheNextBlock)
{
    const auto source = ramp (50);
    SimpleResampler resampler;
    resampler.reset (0.0f);

    std::vector<float> out (4, -1.0f);
    EXPECT_EQ (resampler.resample (out.data(), source.data(), 50, 3.0f, juce::Array<float>(), false), 0.0);
    EXPECT_EQ (out[0], -1.0f);

    EXPECT_EQ (resampler.resampleConstantRate (out.data(), source.data(), 50, 6.5f, 0, 2.0f, false), 0.0);
    // Position 6.5 is interpolated between samples 6 and 7, so the filter must have taken in
    // sample 7 although no output was asked for.
    EXPECT_EQ (resampler.filteredIndex, 7) << "the pre-filter is brought up to the start position";
    EXPECT_EQ (out[0], -1.0f);
}

TEST (SimpleResampler, SlowFirstReadLeavesTheOutputUnfiltered)
{
    const auto source = ramp (64);
    SimpleResampler resampler;
    resampler.reset (0.0f);

    std::vector<float> out (8);
    resampler.resampleConstantRate (out.data(), source.data(), 64, 10.0f, 8, 0.015f, false);

    // A step from 0 to 0.015 is too small to trigger a design, so the pre-filter stays without one
    // and the ramp must come out unchanged. This speed is also fast enough to escape the
    // standstill fade.
    EXPECT_EQ (resampler.designedSpeed, 0.0);

    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (out[(size_t) i], 10.0f + 0.015f * i, 1.0e-4f);
}

} // namespace simpleResamplerTest

#include "dsp/HalfBandDecimator.h"
#include "support/VectorWidths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace halfBandDecimatorTest
{
namespace
{
    constexpr int half = HalfBandDecimator::delay;
    constexpr int numOdd = (half + 1) / 2;

    /** The filter written out for one output at a time, from the published taps: the centre,
        then each pair of neighbours at odd distances, nearest first. Every form must give
        these values bit for bit, so that renders do not change with how the loops run. */
    float filterAt (const float* centre)
    {
        const auto& h = HalfBandDecimator::taps();
        auto sum = h[(size_t) half] * centre[0];

        for (int k = 0; k < numOdd; ++k)
            sum += h[(size_t) (half + 1 + 2 * k)] * (centre[-(2 * k + 1)] + centre[2 * k + 1]);

        return sum;
    }

    /** The halfway value between in[m] and in[m + 1] as the doubled odd taps give it, one tap at
        a time. */
    float halfwayByTaps (const float* in, int m)
    {
        const auto& h = HalfBandDecimator::taps();
        auto sum = 0.0f;

        for (int k = 0; k < numOdd; ++k)
            sum += h[(size_t) (half + 1 + 2 * k)] * (in[m - k] + in[m + 1 + k]);

        return 2.0f * sum;
    }

    std::vector<float> noise (size_t count, unsigned seed)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> value (-1.0f, 1.0f);
        std::vector<float> v (count);

        for (auto& x : v)
            x = value (random);

        return v;
    }

    // Output counts around the lengths the loops work in, and the lengths the voices use.
    const int counts[] = { 0, 1, 7, 63, 64, 65, 129, 512 };
}

TEST (HalfBandDecimator, DecimatingGivesTheFilterOfEachOutputBitForBit)
{
    testsupport::withEachVectorWidth ([]
    {
    for (const auto count : counts)
    {
        SCOPED_TRACE (count);
        const auto input = noise ((size_t) (2 * count + HalfBandDecimator::numTaps - 2), 1u + (unsigned) count);
        std::vector<float> out ((size_t) count + 1, 123.0f);

        HalfBandDecimator::decimate (input.data(), out.data(), count);

        for (int i = 0; i < count; ++i)
            ASSERT_EQ (out[(size_t) i], filterAt (input.data() + 2 * i + half)) << "output " << i;

        EXPECT_EQ (out[(size_t) count], 123.0f) << "nothing is written past the outputs asked for";
    }
    });
}

TEST (HalfBandDecimator, TheEvenAndOddFormAddsTheSameFilterIntoItsOutput)
{
    testsupport::withEachVectorWidth ([]
    {
    for (const auto count : counts)
    {
        SCOPED_TRACE (count);

        // A stream split into its even and odd samples; index 0 of both phases is the pair at
        // frame oddHistory, so that each holds at least the history it needs before it.
        constexpr int offset = HalfBandDecimator::oddHistory;
        const auto stream = noise ((size_t) (2 * offset + 2 * count), 50u + (unsigned) count);

        std::vector<float> even, odd;
        for (size_t j = 0; j + 1 < stream.size(); j += 2)
        {
            even.push_back (stream[j]);
            odd.push_back (stream[j + 1]);
        }

        std::vector<float> out ((size_t) count, 0.5f);
        HalfBandDecimator::decimateAdding (even.data() + offset, odd.data() + offset, out.data(), count);

        // Output i is centred evenHistory pairs before pair i.
        const auto* centres = stream.data() + 2 * (offset - HalfBandDecimator::evenHistory);

        for (int i = 0; i < count; ++i)
            ASSERT_EQ (out[(size_t) i], 0.5f + filterAt (centres + 2 * i)) << "output " << i;
    }
    });
}

TEST (HalfBandDecimator, DecimatingASumGivesTheSumBroughtDownBitForBit)
{
    // Streams summed inside the filter must give what summing them first (in order) and
    // bringing that down gives: for any number of streams, at lengths around the eight-lane
    // groups and the tiles the sums are made in, the last group ending where the run does,
    // for each of three channels (two brought down together and one alone).
    testsupport::withEachVectorWidth ([]
    {
    constexpr int evenHistory = HalfBandDecimator::evenHistory;
    constexpr int oddHistory = HalfBandDecimator::oddHistory;
    constexpr int numChannels = 3;

    for (const auto count : { 1, 7, 8, 9, 32, 33, 63, 255, 256, 257, 263, 520 })
    for (int numStreams = 1; numStreams <= HalfBandDecimator::maxStreams; ++numStreams)
    {
        SCOPED_TRACE (testing::Message() << count << " outputs, " << numStreams << " streams");
        std::vector<float> evens[numChannels][HalfBandDecimator::maxStreams], odds[numChannels][HalfBandDecimator::maxStreams];
        HalfBandDecimator::Streams channels[numChannels] {};
        std::vector<float> expected[numChannels], out[numChannels];

        for (int ch = 0; ch < numChannels; ++ch)
        {
            std::vector<float> evenSum ((size_t) (evenHistory + count)), oddSum ((size_t) (oddHistory + count));

            for (int s = 0; s < numStreams; ++s)
            {
                const auto seed = (unsigned) (count * 64 + ch * 8 + s);
                evens[ch][s] = noise (evenSum.size(), 200u + seed);
                odds[ch][s] = noise (oddSum.size(), 300u + seed);
                channels[ch].even[s] = evens[ch][s].data() + evenHistory;
                channels[ch].odd[s] = odds[ch][s].data() + oddHistory;

                for (size_t j = 0; j < evenSum.size(); ++j)
                    evenSum[j] = s == 0 ? evens[ch][s][j] : evenSum[j] + evens[ch][s][j];

                for (size_t j = 0; j < oddSum.size(); ++j)
                    oddSum[j] = s == 0 ? odds[ch][s][j] : oddSum[j] + odds[ch][s][j];
            }

            expected[ch] = out[ch] = noise ((size_t) count, 7u + (unsigned) ch);
            HalfBandDecimator::decimateAdding (evenSum.data() + evenHistory, oddSum.data() + oddHistory, expected[ch].data(), count);
        }

        float* const outs[] { out[0].data(), out[1].data(), out[2].data() };
        HalfBandDecimator::decimateAddingSum (channels, numChannels, numStreams, outs, count);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < count; ++i)
                ASSERT_EQ (out[ch][(size_t) i], expected[ch][(size_t) i]) << "channel " << ch << " output " << i;
    }

    // The outputs a run's last group reaches again keep their values to the sign of a zero:
    // silence whose zeros are signed so that one output comes out as -0 (every weighted term
    // -0) must leave that output -0.
    const auto& h = HalfBandDecimator::taps();
    const auto negativeWhere = [] (float tap) { return tap > 0.0f ? -0.0f : 0.0f; };

    for (const auto count : { 9, 15, 33 })
    {
        SCOPED_TRACE (count);
        const auto target = count - 2;
        std::vector<float> even ((size_t) (evenHistory + count), 0.0f), odd ((size_t) (oddHistory + count), 0.0f);
        auto* e = even.data() + evenHistory;
        auto* o = odd.data() + oddHistory;
        e[target - evenHistory] = negativeWhere (h[(size_t) half]);

        for (int k = 0; k < numOdd; ++k)
            o[target - evenHistory - 1 - k] = o[target - evenHistory + k] = negativeWhere (h[(size_t) (half + 1 + 2 * k)]);

        const HalfBandDecimator::Streams streams { { e, e }, { o, o } };

        for (const auto numStreams : { 1, 2 })
        {
            std::vector<float> out ((size_t) count, -0.0f);
            float* const outs[] { out.data() };
            HalfBandDecimator::decimateAddingSum (&streams, 1, numStreams, outs, count);

            EXPECT_EQ (out[(size_t) target], 0.0f);
            EXPECT_TRUE (std::signbit (out[(size_t) target])) << numStreams << " streams";
        }
    }
    });
}

TEST (HalfBandDecimator, HalfwayValuesAreTheDoubledOddTapsBitForBitAndLieOnASlowWave)
{
    testsupport::withEachVectorWidth ([]
    {
    for (const auto count : counts)
    {
        SCOPED_TRACE (count);
        constexpr int reach = HalfBandDecimator::halfwayReach;
        const auto input = noise ((size_t) (count + 2 * reach + 1), 90u + (unsigned) count);
        const auto* in = input.data() + reach;
        std::vector<float> out ((size_t) (2 * count));

        HalfBandDecimator::interpolateHalfwayInterleaved (in, out.data(), count);

        for (int m = 0; m < count; ++m)
            ASSERT_EQ (out[(size_t) (2 * m + 1)], halfwayByTaps (in, m)) << "output " << m;
    }
    });

    // Far below the band edge the halfway values are those of the wave itself.
    constexpr int count = 200;
    std::vector<float> wave (count + 2 * HalfBandDecimator::halfwayReach + 1);
    for (size_t j = 0; j < wave.size(); ++j)
        wave[j] = (float) std::sin (0.05 * (double) j);

    std::vector<float> out (2 * count);
    HalfBandDecimator::interpolateHalfwayInterleaved (wave.data() + HalfBandDecimator::halfwayReach, out.data(), count);

    for (int m = 0; m < count; ++m)
        ASSERT_NEAR (out[(size_t) (2 * m + 1)], std::sin (0.05 * (m + HalfBandDecimator::halfwayReach + 0.5)), 1.0e-3) << m;
}

TEST (HalfBandDecimator, InterleavedHalfwayValuesLieBetweenTheirOwnValuesBitForBit)
{
    // Counts around the groups of four, eight and sixteen the loops take, where a short last
    // group is taken again or read under a mask; a marker after the values shows the form
    // writes no further than its 2 count values.
    constexpr int reach = HalfBandDecimator::halfwayReach;
    static constexpr float marker = 1234.5f;

    testsupport::withEachVectorWidth ([]
    {
    for (const auto count : { 0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 23, 31, 33, 128 })
    {
        SCOPED_TRACE (count);
        const auto input = noise ((size_t) (count + 2 * reach + 1), 300u + (unsigned) count);
        const auto* in = input.data() + reach;
        std::vector<float> out ((size_t) (2 * count + 4), marker);

        HalfBandDecimator::interpolateHalfwayInterleaved (in, out.data(), count);

        for (int m = 0; m < count; ++m)
        {
            ASSERT_EQ (out[(size_t) (2 * m)], in[m]) << "own value " << m;
            ASSERT_EQ (out[(size_t) (2 * m + 1)], halfwayByTaps (in, m)) << "halfway value " << m;
        }

        for (auto j = (size_t) (2 * count); j < out.size(); ++j)
            ASSERT_EQ (out[j], marker) << "written past the end at " << j;
    }
    });
}

} // namespace halfBandDecimatorTest

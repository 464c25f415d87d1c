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
        std::vector<float> out ((size_t) count);

        HalfBandDecimator::interpolateHalfway (in, out.data(), count);

        const auto& h = HalfBandDecimator::taps();

        for (int m = 0; m < count; ++m)
        {
            auto sum = 0.0f;
            for (int k = 0; k < numOdd; ++k)
                sum += h[(size_t) (half + 1 + 2 * k)] * (in[m - k] + in[m + 1 + k]);

            ASSERT_EQ (out[(size_t) m], 2.0f * sum) << "output " << m;
        }
    }
    });

    // Far below the band edge the halfway values are those of the wave itself.
    constexpr int count = 200;
    std::vector<float> wave (count + 2 * HalfBandDecimator::halfwayReach + 1);
    for (size_t j = 0; j < wave.size(); ++j)
        wave[j] = (float) std::sin (0.05 * (double) j);

    std::vector<float> out (count);
    HalfBandDecimator::interpolateHalfway (wave.data() + HalfBandDecimator::halfwayReach, out.data(), count);

    for (int m = 0; m < count; ++m)
        ASSERT_NEAR (out[(size_t) m], std::sin (0.05 * (m + HalfBandDecimator::halfwayReach + 0.5)), 1.0e-3) << m;
}

} // namespace halfBandDecimatorTest

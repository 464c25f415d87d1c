#include "synth/DoubledFrames.h"
#include "dsp/HalfBandDecimator.h"
#include "support/VectorWidths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace doubledFramesTest
{
namespace
{
    constexpr int sampleFrames = 3000;
    constexpr int reach = HalfBandDecimator::halfwayReach;
    constexpr int margin = 100;   // frames before and after the sample a stretch may ask for

    /** Frames of the sample, both channels different, as floats or as 16-bit integers. */
    struct Frames
    {
        explicit Frames (bool integers)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < sampleFrames; ++i)
                {
                    const auto v = 0.6 * std::sin (0.05 * i * (ch + 1)) + 0.3 * std::sin (2.9 * i);
                    shorts[(size_t) ch].push_back ((std::int16_t) std::lround (v * 32767.0));
                    floats[(size_t) ch].push_back ((float) v);
                }

            for (int ch = 0; ch < 2; ++ch)
            {
                if (integers)
                    view.integers[ch] = shorts[(size_t) ch].data();
                else
                    view.floats[ch] = floats[(size_t) ch].data();
            }

            view.numFrames = sampleFrames;
        }

        float frame (int ch, int i) const
        {
            if (i < 0 || i >= sampleFrames)
                return 0.0f;

            return view.integers[ch] != nullptr ? (float) view.integers[ch][i] * SampleData::integerScale : view.floats[ch][i];
        }

        std::vector<std::int16_t> shorts[2];
        std::vector<float> floats[2];
        SampleData::View view;
    };

    /** The whole sample doubled in one go, from frame -margin on. */
    std::vector<float> doubledWhole (const Frames& frames, int ch)
    {
        const auto count = sampleFrames + 2 * margin;
        std::vector<float> window ((size_t) (count + 2 * reach + 1));

        for (int j = 0; j < (int) window.size(); ++j)
            window[(size_t) j] = frames.frame (ch, j - reach - margin);

        std::vector<float> doubled ((size_t) (2 * count));
        HalfBandDecimator::interpolateHalfwayInterleaved (window.data() + reach, doubled.data(), count);
        return doubled;
    }
}

TEST (DoubledFrames, AnyStretchHoldsTheValuesOfTheWholeSampleDoubledBitForBit)
{
    // Stretches as slots ask for them: moving on a little at a time (each extending what is
    // kept), turning back to a loop's start (growing at the front), jumping far (starting
    // afresh), running past either end of the sample, and filling what is kept to the brim.
    const struct { int first, count; } stretches[] = {
        { -40, 30 }, { -12, 30 }, { 10, 31 }, { 35, 20 }, { 41, 1 },
        { 20, 40 }, { 5, 50 },
        { 2000, 60 }, { 2050, 60 }, { 2100, 60 }, { 2160, 60 }, { 2220, 60 }, { 2280, 60 },
        { 2110, 60 }, { 2340, 60 },
        { 2970, 60 }, { 3010, 60 }, { 1500, 60 }, { 1480, 40 }, { 1400, 60 },
    };

    for (const auto integers : { false, true })
    {
        SCOPED_TRACE (integers ? "16-bit frames" : "float frames");
        const Frames frames (integers);
        const std::vector<float> whole[2] { doubledWhole (frames, 0), doubledWhole (frames, 1) };

        // Prepared short, and long enough that a stretch is doubled in several runs of the filter;
        // with each vector width, whose frames must be the same.
        testsupport::withEachVectorWidth ([&]
        {
            for (const auto prepared : { 64, 300 })
            {
                std::vector<std::pair<int, int>> list;
                for (const auto& s : stretches)
                    list.emplace_back (s.first, s.count);

                if (prepared > 64)
                    list.insert (list.end(), { { 500, 300 }, { 700, 290 }, { 650, 200 }, { 300, 260 }, { 2800, 280 } });

                DoubledFrames doubled;
                doubled.prepare (prepared);

                for (const auto& [first, count] : list)
                {
                    const float* left = nullptr;
                    const float* right = nullptr;
                    ASSERT_TRUE (doubled.cover (frames.view, first, count, left, right)) << first;

                    for (int j = 0; j < 2 * count; ++j)
                    {
                        const auto at = (size_t) (2 * (first + margin) + j);
                        ASSERT_EQ (left[j], whole[0][at]) << "prepared " << prepared << ", stretch from " << first << ", value " << j;
                        ASSERT_EQ (right[j], whole[1][at]) << "prepared " << prepared << ", stretch from " << first << ", value " << j;
                    }
                }
            }
        });
    }
}

TEST (DoubledFrames, FindingGivesWhatIsKeptAndNothingElse)
{
    // What another slot finds is what covering would give, and only where all of it is kept
    // for the same frames; finding doubles nothing and moves nothing.
    const Frames frames (true), others (true);
    DoubledFrames doubled;
    doubled.prepare (64);

    const float* left = nullptr;
    const float* right = nullptr;
    EXPECT_FALSE (doubled.find (frames.view, 0, 10, left, right)) << "nothing kept yet";
    ASSERT_TRUE (doubled.cover (frames.view, 100, 40, left, right));
    const auto* keptLeft = left;

    const struct { int first, count; bool found; } cases[] = {
        { 100, 40, true }, { 120, 20, true }, { 100 + 40 + DoubledFrames::readAhead - 10, 10, true },
        { 99, 10, false }, { 100 + 40 + DoubledFrames::readAhead - 10, 11, false }, { 500, 10, false },
        { 110, 0, false }, { 100, 65, false },
    };

    for (const auto& c : cases)
    {
        const float* l = nullptr;
        const float* r = nullptr;
        ASSERT_EQ (doubled.find (frames.view, c.first, c.count, l, r), c.found) << c.first << " + " << c.count;

        if (c.found)
        {
            EXPECT_EQ (l, keptLeft + 2 * (c.first - 100));
            EXPECT_EQ (r - right, l - keptLeft);
        }
        else
        {
            EXPECT_EQ (l, nullptr);
        }
    }

    EXPECT_FALSE (doubled.find (others.view, 100, 40, left, right)) << "another sample's frames";
}

TEST (DoubledFrames, RefusesStretchesLongerThanPreparedOrEmpty)
{
    const Frames frames (false);
    DoubledFrames doubled;
    doubled.prepare (64);

    const float* left = nullptr;
    const float* right = nullptr;
    EXPECT_FALSE (doubled.cover (frames.view, 0, 65, left, right));
    EXPECT_FALSE (doubled.cover (frames.view, 0, 0, left, right));
    EXPECT_EQ (left, nullptr);
    EXPECT_TRUE (doubled.cover (frames.view, 0, 64, left, right));
}
}

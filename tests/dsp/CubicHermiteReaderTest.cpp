#include "dsp/CubicHermiteReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace cubicHermiteReaderTest
{
namespace
{
    /** The reads one at a time, as the voices made them before they were read four at once. */
    template <typename Frame>
    void readOneByOne (const std::vector<double>& at, double origin, double scale, const std::vector<Frame>& l,
                       const std::vector<Frame>& r, float gain, std::vector<float>& left, std::vector<float>& right)
    {
        for (size_t j = 0; j < at.size(); ++j)
        {
            const auto x = (origin + at[j]) * scale;
            const auto i1 = (size_t) (int) x;
            const auto t = (float) (x - (double) i1);
            left[j] = gain * cubicHermite ((float) l[i1 - 1], (float) l[i1], (float) l[i1 + 1], (float) l[i1 + 2], t);
            right[j] = gain * cubicHermite ((float) r[i1 - 1], (float) r[i1], (float) r[i1 + 1], (float) r[i1 + 2], t);
        }
    }

    template <typename Frame>
    std::vector<Frame> noiseFrames (std::mt19937& random, size_t count)
    {
        std::vector<Frame> frames (count);
        std::uniform_real_distribution<float> value (-1.0f, 1.0f);

        for (auto& f : frames)
            f = std::is_same_v<Frame, float> ? (Frame) value (random) : (Frame) std::lround (value (random) * 32767.0f);

        return frames;
    }

    struct Case
    {
        const char* what;
        int count;          // reads: none, fewer than four, a multiple of four, and a remainder
        double origin, scale;
        bool climbing;      // positions in order, or scattered as after a loop turns back
    };

    const Case cases[] = {
        { "no reads",                     0,  0.0,   1.0,     true },
        { "fewer than four",              3,  5.0,   1.0,     true },
        { "four at the root",             4,  2.0,   1.0,     true },
        { "a block and a remainder",     67,  1.5,   0.4594,  true },
        { "a doubled copy read slowly", 130, 12.25,  2.0,     true },
        { "scattered positions",         61,  3.0,   0.73,    false },
    };

    template <typename Frame>
    void expectSameAsOneByOne (const Case& c, float gain)
    {
        SCOPED_TRACE (c.what);
        std::mt19937 random (1234u + (unsigned) c.count);
        const auto l = noiseFrames<Frame> (random, 512);
        const auto r = noiseFrames<Frame> (random, 512);

        // Positions whose reads stay inside the frames, x from 1 up to 500.
        std::vector<double> at ((size_t) c.count);
        std::uniform_real_distribution<double> jump (0.0, 3.0 / c.scale);   // up to three frames a read
        auto q = 1.0 / c.scale - c.origin + 0.001;

        for (auto& p : at)
        {
            p = q;
            q += c.climbing ? jump (random) : 0.0;
        }

        if (! c.climbing)
            for (auto& p : at)
                p = (1.0 + std::uniform_real_distribution<double> (0.0, 498.0) (random)) / c.scale - c.origin;

        std::vector<float> left (at.size() + 1, -7.0f), right (at.size() + 1, -7.0f);
        auto expectedLeft = left, expectedRight = right;

        CubicHermiteReader::read (at.data(), c.count, c.origin, c.scale, 0.0, l.data(), r.data(), gain, left.data(), right.data());
        readOneByOne (at, c.origin, c.scale, l, r, gain, expectedLeft, expectedRight);

        // Bit for bit, and nothing written past the reads.
        for (size_t j = 0; j < left.size(); ++j)
        {
            ASSERT_EQ (left[j], expectedLeft[j]) << "left read " << j;
            ASSERT_EQ (right[j], expectedRight[j]) << "right read " << j;
        }
    }

    TEST (CubicHermiteReader, FourAtOnceGivesTheValuesOfOneByOneForFloatFrames)
    {
        for (const auto& c : cases)
            expectSameAsOneByOne<float> (c, 0.8f);
    }

    TEST (CubicHermiteReader, FourAtOnceGivesTheValuesOfOneByOneForIntegerFrames)
    {
        // 16-bit frames come in as whole numbers; their scale rides on the gain.
        for (const auto& c : cases)
            expectSameAsOneByOne<std::int16_t> (c, 0.8f / 32768.0f);
    }

    TEST (CubicHermiteReader, ReadsOnAFrameGiveTheFrameAndNegativeFramesKeepTheirSign)
    {
        const std::vector<std::int16_t> l { 0, -32768, -1234, 32767, 5, -5, 0, 0 };
        const std::vector<std::int16_t> r { 0, 100, -200, 300, -400, 500, 0, 0 };
        const std::vector<double> at { 1.0, 2.0, 3.0, 4.0, 5.0 };
        std::vector<float> left (at.size()), right (at.size());

        CubicHermiteReader::read (at.data(), (int) at.size(), 0.0, 1.0, 0.0, l.data(), r.data(), 1.0f, left.data(), right.data());

        for (size_t j = 0; j < at.size(); ++j)
        {
            EXPECT_EQ (left[j], (float) l[j + 1]);
            EXPECT_EQ (right[j], (float) r[j + 1]);
        }
    }
}
} // namespace cubicHermiteReaderTest

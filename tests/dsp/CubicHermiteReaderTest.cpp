#include "dsp/CubicHermiteReader.h"
#include "support/VectorWidths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#if defined (__unix__) || defined (__APPLE__)
 #include <sys/mman.h>
 #include <unistd.h>
 #define CUBIC_READER_TEST_GUARD_PAGE 1
#endif

namespace cubicHermiteReaderTest
{
namespace
{
    /** The reads one at a time. */
    template <typename Frame>
    void readOneByOne (const std::vector<double>& at, double origin, double scale, double shift, const Frame* l, const Frame* r,
                       float gain, std::vector<float>& left, std::vector<float>& right)
    {
        for (size_t j = 0; j < at.size(); ++j)
        {
            const auto x = (origin + at[j]) * scale - shift;
            const auto i1 = (size_t) (int) x;
            const CubicHermiteWeights w ((float) (x - (double) i1));
            left[j] = gain * w ((float) l[i1 - 1], (float) l[i1], (float) l[i1 + 1], (float) l[i1 + 2]);
            right[j] = gain * w ((float) r[i1 - 1], (float) r[i1], (float) r[i1 + 1], (float) r[i1 + 2]);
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
        double origin, scale, shift;
        bool climbing;      // positions in order, or scattered as after a loop turns back
    };

    const Case cases[] = {
        { "no reads",                     0,  0.0,   1.0,     0.0,   true },
        { "fewer than four",              3,  5.0,   1.0,     0.0,   true },
        { "four at the root",             4,  2.0,   1.0,     0.0,   true },
        { "a block and a remainder",     67,  1.5,   0.4594,  0.0,   true },
        { "eight and a few, shifted",    13,  1.5,   0.4594,  3.375, true },
        { "eight and seven",             15,  1.5,   0.4594,  3.375, true },
        { "a doubled copy read slowly", 130, 12.25,  2.0,     0.0,   true },
        { "scattered positions, shifted", 61, 3.0,   0.73,   40.25,  false },
    };

    /** The reads of c at once, against one by one, for every vector width; offset moves the
        positions and the reads that far from the start of their storage (alignment). */
    template <typename Frame>
    void expectSameAsOneByOne (const Case& c, float gain, int offset = 0)
    {
        SCOPED_TRACE (c.what);
        SCOPED_TRACE (gain);
        std::mt19937 random (1234u + (unsigned) c.count);
        const auto l = noiseFrames<Frame> (random, 512);
        const auto r = noiseFrames<Frame> (random, 512);

        // Positions whose reads stay inside the frames, x from 1 up to 500.
        std::vector<double> at ((size_t) c.count);
        std::uniform_real_distribution<double> jump (0.0, 3.0 / c.scale);   // up to three frames a read
        auto q = (1.0 + c.shift) / c.scale - c.origin + 0.001;

        for (auto& p : at)
        {
            p = q;
            q += c.climbing ? jump (random) : 0.0;
        }

        if (! c.climbing)
            for (auto& p : at)
                p = (1.0 + c.shift + std::uniform_real_distribution<double> (0.0, 498.0) (random)) / c.scale - c.origin;

        at.insert (at.begin(), (size_t) offset, 0.0);
        std::vector<float> left (at.size() + 1, -7.0f), right (at.size() + 1, -7.0f);
        auto expectedLeft = left, expectedRight = right;

        readOneByOne (std::vector<double> (at.begin() + offset, at.end()), c.origin, c.scale, c.shift, l.data(), r.data(), gain, expectedLeft, expectedRight);
        std::rotate (expectedLeft.rbegin(), expectedLeft.rbegin() + offset, expectedLeft.rend());
        std::rotate (expectedRight.rbegin(), expectedRight.rbegin() + offset, expectedRight.rend());

        // Reads faded in from position 0 and out towards a point halfway along them, as near
        // a region's ends: each read times its own fade gain.
        const CubicHermiteReader::FadedEnds fades { gain, 8.0, c.count == 0 ? 0.0 : at[(size_t) offset + (size_t) c.count / 2] + 3.0 };
        std::vector<float> expectedLeftOwn (left.size(), -7.0f), expectedRightOwn (left.size(), -7.0f);
        for (size_t j = (size_t) offset; j < at.size(); ++j)
        {
            const auto fade = (float) std::clamp (std::min (at[j] / fades.fade, (fades.end - at[j]) / fades.fade), 0.0, 1.0);
            std::vector<float> l1 (1), r1 (1);
            readOneByOne (std::vector<double> { at[j] }, c.origin, c.scale, c.shift, l.data(), r.data(), gain * fade, l1, r1);
            expectedLeftOwn[j] = l1[0];
            expectedRightOwn[j] = r1[0];
        }

        testsupport::withEachVectorWidth ([&]
        {
            // Bit for bit, and nothing written past the reads.
            for (const auto own : { false, true })
            {
                std::fill (left.begin(), left.end(), -7.0f);
                std::fill (right.begin(), right.end(), -7.0f);

                if (own)
                    CubicHermiteReader::read (at.data() + offset, c.count, c.origin, c.scale, c.shift, l.data(), r.data(), fades,
                                              left.data() + offset, right.data() + offset);
                else
                    CubicHermiteReader::read (at.data() + offset, c.count, c.origin, c.scale, c.shift, l.data(), r.data(), gain,
                                              left.data() + offset, right.data() + offset);

                for (size_t j = 0; j < left.size(); ++j)
                {
                    ASSERT_EQ (left[j], own ? expectedLeftOwn[j] : expectedLeft[j]) << "left read " << j;
                    ASSERT_EQ (right[j], own ? expectedRightOwn[j] : expectedRight[j]) << "right read " << j;
                }
            }
        });
    }

    TEST (CubicHermiteReader, ManyAtOnceGiveTheValuesOfOneByOneForFloatFrames)
    {
        // A gain of one takes a form of its own, without multiplications.
        for (const auto& c : cases)
            for (const auto gain : { 0.8f, 1.0f })
                expectSameAsOneByOne<float> (c, gain);
    }

    TEST (CubicHermiteReader, EveryRunLengthAndAlignmentReadsAsOneByOne)
    {
        // Each length through the eight-, seven-, four-lane and one-by-one parts, with the
        // positions and the reads off their vectors' alignment.
        for (int count = 1; count <= 17; ++count)
            for (int offset = 0; offset < 3; ++offset)
            {
                SCOPED_TRACE (offset);
                const Case c { "one run", count, 1.5, 0.4594, 3.375, true };

                for (const auto gain : { 0.8f, 1.0f })
                {
                    expectSameAsOneByOne<float> (c, gain, offset);
                    expectSameAsOneByOne<std::int16_t> (c, gain / 32768.0f, offset);
                }
            }
    }

    /** Two runs read at once against each read alone, for every vector width: the values bit
        for bit, and nothing written past either run. */
    template <typename Frame, typename GainOrFades>
    void expectPairAsEachAlone (const std::vector<double>& first, const std::vector<double>& second, const std::vector<Frame>& l,
                                const std::vector<Frame>& r, const GainOrFades& gain)
    {
        constexpr double origin = 1.5, scale = 0.4594, shift = 0.375;
        const auto count = (int) first.size();
        std::vector<float> expected[4], got[4];

        for (auto& v : expected)
            v.assign ((size_t) count + 1, -7.0f);

        CubicHermiteReader::read (first.data(), count, origin, scale, shift, l.data(), r.data(), gain, expected[0].data(), expected[1].data());
        CubicHermiteReader::read (second.data(), count, origin, scale, shift, l.data(), r.data(), gain, expected[2].data(), expected[3].data());

        testsupport::withEachVectorWidth ([&]
        {
            for (auto& v : got)
                v.assign ((size_t) count + 1, -7.0f);

            CubicHermiteReader::readPair ({ first.data(), got[0].data(), got[1].data() }, { second.data(), got[2].data(), got[3].data() },
                                          count, origin, scale, shift, l.data(), r.data(), (int) l.size() - 1, gain);

            for (size_t k = 0; k < 4; ++k)
                for (size_t j = 0; j <= (size_t) count; ++j)
                    ASSERT_EQ (got[k][j], expected[k][j]) << "output " << k << ", read " << j << " of " << count;
        });
    }

    TEST (CubicHermiteReader, TwoRunsReadAtOnceGiveTheValuesOfEachReadAlone)
    {
        // A voice reads at each frame and half a step on in one pass: every length (through
        // whole groups of four and the few left over, read padded), each gain form (one, a
        // constant, fades in and out across the runs), float and 16-bit frames.
        std::mt19937 random (4321u);
        const auto l = noiseFrames<float> (random, 512);
        const auto r = noiseFrames<float> (random, 512);
        const auto li = noiseFrames<std::int16_t> (random, 512);
        const auto ri = noiseFrames<std::int16_t> (random, 512);
        std::uniform_real_distribution<double> step (0.0, 6.0);

        for (int count = 0; count <= 19; ++count)
        {
            SCOPED_TRACE (count);
            std::vector<double> first, second;

            for (auto q = 8.3; (int) first.size() < count;)
            {
                const auto s = step (random);
                first.push_back (q);
                second.push_back (q + 0.5 * s);
                q += s;
            }

            const CubicHermiteReader::FadedEnds fades { 0.8f, 16.0, count == 0 ? 0.0 : first.back() + 10.0 };

            for (const auto gain : { 1.0f, 0.8f })
            {
                expectPairAsEachAlone (first, second, l, r, gain);
                expectPairAsEachAlone (first, second, li, ri, gain / 32768.0f);
            }

            expectPairAsEachAlone (first, second, l, r, fades);
            expectPairAsEachAlone (first, second, li, ri, fades);
        }
    }

    TEST (CubicHermiteReader, ReadsClearOfTheFadeOutTakeTheFadeInAloneBitForBit)
    {
        // Reads climbing through the fade in and past it, the last exactly one fade short of
        // the end: the fade in alone gives what both fades give, for one run and for two, in
        // every vector width.
        constexpr double origin = 1.5, scale = 0.4594, shift = 0.375, fade = 16.0;
        std::mt19937 random (99u);
        const auto l = noiseFrames<float> (random, 512);
        const auto r = noiseFrames<float> (random, 512);
        const auto li = noiseFrames<std::int16_t> (random, 512);
        const auto ri = noiseFrames<std::int16_t> (random, 512);

        for (const auto count : { 1, 5, 8, 27 })
        {
            SCOPED_TRACE (count);
            std::vector<double> first, second;

            for (int j = 0; j < count; ++j)
            {
                first.push_back (1.6 + 1.7 * j);
                second.push_back (first.back() + 0.85);
            }

            const CubicHermiteReader::FadedIn fadedIn { 0.8f, fade };
            const CubicHermiteReader::FadedEnds both { 0.8f, fade, second.back() + fade };

            const auto expectSame = [&] (const auto& frameL, const auto& frameR)
            {
                std::vector<float> expected[4], got[4];

                for (auto* v : { expected, got })
                    for (int k = 0; k < 4; ++k)
                        v[k].assign ((size_t) count, -7.0f);

                CubicHermiteReader::read (first.data(), count, origin, scale, shift, frameL.data(), frameR.data(), both,
                                          expected[0].data(), expected[1].data());
                CubicHermiteReader::read (second.data(), count, origin, scale, shift, frameL.data(), frameR.data(), both,
                                          expected[2].data(), expected[3].data());

                testsupport::withEachVectorWidth ([&]
                {
                    CubicHermiteReader::read (first.data(), count, origin, scale, shift, frameL.data(), frameR.data(), fadedIn,
                                              got[0].data(), got[1].data());

                    for (size_t k = 0; k < 2; ++k)
                        ASSERT_EQ (got[k], expected[k]) << "one run, output " << k;

                    CubicHermiteReader::readPair ({ first.data(), got[0].data(), got[1].data() }, { second.data(), got[2].data(), got[3].data() },
                                                  count, origin, scale, shift, frameL.data(), frameR.data(), (int) frameL.size() - 1, fadedIn);

                    for (size_t k = 0; k < 4; ++k)
                        ASSERT_EQ (got[k], expected[k]) << "two runs, output " << k;
                });
            };

            expectSame (l, r);
            expectSame (li, ri);
        }
    }

    TEST (CubicHermiteReader, ManyAtOnceGiveTheValuesOfOneByOneForIntegerFrames)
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

    /** Frames whose last one ends a page with an unreadable page after it, so that reading
        past the last frame faults rather than going unseen (a plain buffer where pages cannot
        be guarded). */
    template <typename Frame>
    class FramesAtPageEnd
    {
    public:
        explicit FramesAtPageEnd (const std::vector<Frame>& source)
        {
           #if CUBIC_READER_TEST_GUARD_PAGE
            const auto page = (size_t) sysconf (_SC_PAGESIZE);
            const auto bytes = (source.size() * sizeof (Frame) + page - 1) / page * page;
            mappedBytes = bytes + page;
            mapped = mmap (nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            EXPECT_NE (mapped, MAP_FAILED);
            EXPECT_EQ (mprotect (static_cast<char*> (mapped) + bytes, page, PROT_NONE), 0);
            frames = reinterpret_cast<Frame*> (static_cast<char*> (mapped) + bytes) - source.size();
           #else
            plain = source;
            frames = plain.data();
           #endif
            std::copy (source.begin(), source.end(), frames);
        }

        ~FramesAtPageEnd()
        {
           #if CUBIC_READER_TEST_GUARD_PAGE
            munmap (mapped, mappedBytes);
           #endif
        }

        FramesAtPageEnd (const FramesAtPageEnd&) = delete;
        FramesAtPageEnd& operator= (const FramesAtPageEnd&) = delete;

        Frame* frames = nullptr;

    private:
       #if CUBIC_READER_TEST_GUARD_PAGE
        void* mapped = nullptr;
        size_t mappedBytes = 0;
       #else
        std::vector<Frame> plain;
       #endif
    };

    struct HeldCase
    {
        const char* what;
        double step;        // frames a read
        double start;       // the first read's x; below zero, the reads end that far before the last frame
        double backAt;      // where the second half of each run turns back to (0: it climbs on)
    };

    const HeldCase heldCases[] = {
        { "an octave down",                           0.5,     20.3,   0.0 },
        { "unison, the last point at the window's end", 1.0,   20.75,  0.0 },
        { "just past the window's reach",             1.2,     20.1,   0.0 },
        { "a fifth up",                               1.4983,  20.9,   0.0 },
        { "far apart",                                3.7,     20.0,   0.0 },
        { "ending at the source's last frame",        1.0,     -2.25,  0.0 },
        { "slowly to the source's last frame",        0.37,    -2.01,  0.0 },
        { "a loop turning back",                      1.0,     150.5,  30.25 },
    };

    template <typename Frame>
    void expectHeldPitchAsOneByOne (const HeldCase& c, int count, float gain)
    {
        SCOPED_TRACE (c.what);
        SCOPED_TRACE (count);
        std::mt19937 random (77u);
        constexpr int frameCount = 300, last = frameCount - 1;
        const FramesAtPageEnd<Frame> l (noiseFrames<Frame> (random, frameCount)), r (noiseFrames<Frame> (random, frameCount));

        // Reads at each frame and half a step on; ending before the last frame, the last read's
        // points reach the frame before it (as far as a voice reads without a check).
        const auto start = c.start >= 0.0 ? c.start : last + c.start - (count - 0.5) * c.step;
        std::vector<double> first, second;

        for (int j = 0; j < count; ++j)
        {
            const auto x = c.backAt > 0.0 && j >= count / 2 ? c.backAt + (j - count / 2) * c.step : start + j * c.step;
            first.push_back (x);
            second.push_back (x + 0.5 * c.step);
        }

        std::vector<float> expected[4], got[4];

        for (auto* v : { expected, got })
            for (int k = 0; k < 4; ++k)
                v[k].assign ((size_t) count, -7.0f);

        readOneByOne (first, 0.0, 1.0, 0.0, l.frames, r.frames, gain, expected[0], expected[1]);
        readOneByOne (second, 0.0, 1.0, 0.0, l.frames, r.frames, gain, expected[2], expected[3]);

        testsupport::withEachVectorWidth ([&]
        {
            CubicHermiteReader::readPair ({ first.data(), got[0].data(), got[1].data() }, { second.data(), got[2].data(), got[3].data() },
                                          count, 0.0, 1.0, 0.0, l.frames, r.frames, last, gain);

            for (size_t k = 0; k < 4; ++k)
                ASSERT_EQ (got[k], expected[k]) << "output " << k;
        });
    }

    TEST (CubicHermiteReader, HeldPitchReadsInPairsGiveTheValuesOfOneByOne)
    {
        // A held pitch's reads climb a few frames per eight: close together, their points may
        // be fetched for all eight at once, which must give the same points as fetching each
        // read's own, and never touch a frame past the source's last. Runs of whole groups of
        // four, with a remainder read as the last four, and shorter than four.
        for (const auto& c : heldCases)
            for (const auto count : { 3, 37, 64 })
            {
                expectHeldPitchAsOneByOne<float> (c, count, 1.0f);
                expectHeldPitchAsOneByOne<float> (c, count, 0.8f);
                expectHeldPitchAsOneByOne<std::int16_t> (c, count, 0.8f / 32768.0f);
            }
    }
}
} // namespace cubicHermiteReaderTest

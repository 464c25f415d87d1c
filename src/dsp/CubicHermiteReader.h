#pragma once

#include "CubicHermite.h"
#include "VectorUnits.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define LUMENARA_CUBIC_READER_SSE2 1
#else
 #define LUMENARA_CUBIC_READER_SSE2 0
#endif

#if LUMENARA_HAS_AVX2_FORMS
 #include <immintrin.h>
 #define LUMENARA_CUBIC_READER_INLINE __attribute__ ((always_inline))
#endif

/** Reads a two-channel source by cubic Hermite interpolation (as CubicHermiteWeights) at many
    fractional positions at once: the read at position q is the interpolation between frames
    floor(x) and floor(x) + 1 of the source, with x = (origin + q) x scale - shift, times a gain
    (the same for every read, or one that fades the reads near the ends of a stretch in and out).

    Frames are floats or 16-bit integers (converted exactly, so that any scaling of them can be
    folded into the gain). Every frame the reads touch, from floor(x) - 1 to floor(x) + 2, must
    lie inside the source, and every x must be at least 1: the caller checks the bounds once
    for the whole run, and nothing here checks them again.

    Reads go eight at a time with AVX2 (see VectorUnits; seven left over in one go, the spare lane
    unstored), else four at a time with SSE2, and the last few one by one: their
    weights are worked out side by side once for both channels, each frame quadruple is loaded
    whole and turned on its side, in the same operations in the same order as
    CubicHermiteWeights, so every form gives the values of the plain loop bit for bit. Eight
    reads of a pair whose points lie within eight frames take them from one load of those frames.
    Stateless and allocation-free; safe on the audio thread. */
struct CubicHermiteReader
{
    /** Every read times the same gain. */
    template <typename Frame>
    static void read (const double* at, int count, double origin, double scale, double shift, const Frame* l, const Frame* r,
                      float gain, float* left, float* right) noexcept
    {
        // A gain of one leaves every value as it is: its multiplications are left out.
        if (gain == 1.0f)
            readWith (at, count, origin, scale, shift, l, r, UnitGain {}, left, right);
        else
            readWith (at, count, origin, scale, shift, l, r, ConstantGain { gain }, left, right);
    }

    /** A gain that fades the reads in over the fade positions from begin and out over the
        last fade positions before end: read j times gain x clamp (min ((q - begin) / fade,
        (end - q) / fade), 0, 1), q its position, the clamp's result rounded to float. fade is
        a power of two, so that dividing by it is multiplying by its inverse in every form. A
        begin of minus infinity leaves the fade in off, an end of infinity the fade out. */
    struct FadedEnds
    {
        float gain;
        double fade, end;
        double begin = 0.0;
    };

    /** Every read times its fade gain (reads near the faded ends of a region), worked out as
        the read is made rather than in a pass of its own. */
    template <typename Frame>
    static void read (const double* at, int count, double origin, double scale, double shift, const Frame* l, const Frame* r,
                      const FadedEnds& fades, float* left, float* right) noexcept
    {
        readWith (at, count, origin, scale, shift, l, r, FadedGain (fades), left, right);
    }

    /** FadedEnds for reads that all lie at least fade before end, with the fade in from 0:
        their gain is gain x clamp (q / fade, 0, 1), which is FadedEnds' gain bit for bit there
        (the fade out's factor is one or more and drops out of the smaller of the two), at
        fewer operations. */
    struct FadedIn
    {
        float gain;
        double fade;
    };

    template <typename Frame>
    static void read (const double* at, int count, double origin, double scale, double shift, const Frame* l, const Frame* r,
                      const FadedIn& fades, float* left, float* right) noexcept
    {
        readWith (at, count, origin, scale, shift, l, r, FadeInGain (fades), left, right);
    }

    /** One run of reads: their positions, and where the values of each channel go. */
    struct Run
    {
        const double* at;
        float* left;
        float* right;
    };

    /** Reads two runs of count positions at once (a voice's reads at each frame and half a
        step on), each as read() would, bit for bit; gain is a float or FadedEnds. last is the
        last frame of the source: reads that lie close together fetch the frames around them in
        one window, which may reach frames no read touches, but never past last.

        With AVX2 each four reads of the first run share one eight-lane read with the four
        beside them in the second (the last few as the last four, or in a run shorter than four
        as four with spare lanes unstored), so that short runs, which most are, leave fewer
        reads to the narrower forms. */
    template <typename Frame, typename GainOrFades>
    static void readPair (Run first, Run second, int count, double origin, double scale, double shift, const Frame* l, const Frame* r,
                          [[maybe_unused]] int last, const GainOrFades& gain) noexcept
    {
       #if LUMENARA_HAS_AVX2_FORMS
        if (VectorUnits::useAvx2())
        {
            if constexpr (std::is_same_v<GainOrFades, FadedEnds>)
                pairRuns (first, second, count, origin, scale, shift, l, r, last, FadedGain (gain));
            else if constexpr (std::is_same_v<GainOrFades, FadedIn>)
                pairRuns (first, second, count, origin, scale, shift, l, r, last, FadeInGain (gain));
            else if (gain == 1.0f)
                pairRuns (first, second, count, origin, scale, shift, l, r, last, UnitGain {});
            else
                pairRuns (first, second, count, origin, scale, shift, l, r, last, ConstantGain { gain });

            return;
        }
       #endif

        read (first.at, count, origin, scale, shift, l, r, gain, first.left, first.right);
        read (second.at, count, origin, scale, shift, l, r, gain, second.left, second.right);
    }

private:
    // A gain form gives the gain of a read from its position: one read's (at), four reads'
    // from their positions in memory (four), eight reads' from their positions in registers
    // (eight). UnitGain, a gain of one, has no lanes to multiply by (see weigh).
    struct UnitGain
    {
        float at (double) const noexcept                 { return 1.0f; }
    };

    struct ConstantGain
    {
        float gain;
        float at (double) const noexcept                 { return gain; }
       #if LUMENARA_CUBIC_READER_SSE2
        __m128 four (const double*) const noexcept       { return _mm_set1_ps (gain); }
       #endif
       #if LUMENARA_HAS_AVX2_FORMS
        LUMENARA_AVX2_TARGET __m256 eight (__m256d, __m256d) const noexcept  { return _mm256_set1_ps (gain); }
       #endif
    };

    /** FadedEnds in the operations of ZL_SamplerSound::getEdgeGain, in every form. */
    struct FadedGain
    {
        explicit FadedGain (FadedEnds f) noexcept : gain (f.gain), inverse (1.0 / f.fade), begin (f.begin), end (f.end) {}

        float at (double q) const noexcept
        {
            return gain * (float) std::max (0.0, std::min (1.0, std::min ((q - begin) * inverse, (end - q) * inverse)));
        }

       #if LUMENARA_CUBIC_READER_SSE2
        __m128 two (const double* q) const noexcept
        {
            const auto at = _mm_loadu_pd (q);
            const auto inv = _mm_set1_pd (inverse);
            const auto nearer = _mm_min_pd (_mm_mul_pd (_mm_sub_pd (at, _mm_set1_pd (begin)), inv),
                                            _mm_mul_pd (_mm_sub_pd (_mm_set1_pd (end), at), inv));
            return _mm_cvtpd_ps (_mm_max_pd (_mm_min_pd (nearer, _mm_set1_pd (1.0)), _mm_setzero_pd()));
        }

        __m128 four (const double* q) const noexcept     { return _mm_mul_ps (_mm_set1_ps (gain), _mm_movelh_ps (two (q), two (q + 2))); }
       #endif

       #if LUMENARA_HAS_AVX2_FORMS
        LUMENARA_AVX2_TARGET __m128 fourWide (__m256d q) const noexcept
        {
            const auto inv = _mm256_set1_pd (inverse);
            const auto nearer = _mm256_min_pd (_mm256_mul_pd (_mm256_sub_pd (q, _mm256_set1_pd (begin)), inv),
                                               _mm256_mul_pd (_mm256_sub_pd (_mm256_set1_pd (end), q), inv));
            return _mm256_cvtpd_ps (_mm256_max_pd (_mm256_min_pd (nearer, _mm256_set1_pd (1.0)), _mm256_setzero_pd()));
        }

        LUMENARA_AVX2_TARGET __m256 eight (__m256d q0, __m256d q1) const noexcept
        {
            return _mm256_mul_ps (_mm256_set1_ps (gain), _mm256_set_m128 (fourWide (q1), fourWide (q0)));
        }
       #endif

        float gain;
        double inverse, begin, end;
    };

    /** FadedIn in every form: FadedGain's operations without the fade out's. */
    struct FadeInGain
    {
        explicit FadeInGain (FadedIn f) noexcept : gain (f.gain), inverse (1.0 / f.fade) {}

        float at (double q) const noexcept
        {
            return gain * (float) std::max (0.0, std::min (1.0, q * inverse));
        }

       #if LUMENARA_CUBIC_READER_SSE2
        __m128 two (const double* q) const noexcept
        {
            const auto in = _mm_mul_pd (_mm_loadu_pd (q), _mm_set1_pd (inverse));
            return _mm_cvtpd_ps (_mm_max_pd (_mm_min_pd (in, _mm_set1_pd (1.0)), _mm_setzero_pd()));
        }

        __m128 four (const double* q) const noexcept     { return _mm_mul_ps (_mm_set1_ps (gain), _mm_movelh_ps (two (q), two (q + 2))); }
       #endif

       #if LUMENARA_HAS_AVX2_FORMS
        LUMENARA_AVX2_TARGET __m128 fourWide (__m256d q) const noexcept
        {
            const auto in = _mm256_mul_pd (q, _mm256_set1_pd (inverse));
            return _mm256_cvtpd_ps (_mm256_max_pd (_mm256_min_pd (in, _mm256_set1_pd (1.0)), _mm256_setzero_pd()));
        }

        LUMENARA_AVX2_TARGET __m256 eight (__m256d q0, __m256d q1) const noexcept
        {
            return _mm256_mul_ps (_mm256_set1_ps (gain), _mm256_set_m128 (fourWide (q1), fourWide (q0)));
        }
       #endif

        float gain;
        double inverse;
    };

    template <typename Frame, typename Gain>
    static void readWith (const double* at, int count, double origin, double scale, double shift, const Frame* l, const Frame* r,
                          Gain gain, float* left, float* right) noexcept
    {
        int j = 0;

       #if LUMENARA_HAS_AVX2_FORMS
        if (VectorUnits::useAvx2())
            j = readEight (at, count, origin, scale, shift, l, r, gain, left, right);
       #endif

       #if LUMENARA_CUBIC_READER_SSE2
        const auto originV = _mm_set1_pd (origin);
        const auto scaleV = _mm_set1_pd (scale);
        const auto shiftV = _mm_set1_pd (shift);

        for (; j + 4 <= count; j += 4)
        {
            const auto x01 = _mm_sub_pd (_mm_mul_pd (_mm_add_pd (originV, _mm_loadu_pd (at + j)), scaleV), shiftV);
            const auto x23 = _mm_sub_pd (_mm_mul_pd (_mm_add_pd (originV, _mm_loadu_pd (at + j + 2)), scaleV), shiftV);
            const auto i01 = _mm_cvttpd_epi32 (x01);
            const auto i23 = _mm_cvttpd_epi32 (x23);
            const auto t = _mm_movelh_ps (_mm_cvtpd_ps (_mm_sub_pd (x01, _mm_cvtepi32_pd (i01))),
                                          _mm_cvtpd_ps (_mm_sub_pd (x23, _mm_cvtepi32_pd (i23))));

            // Each read's first point, one frame before its index (at least 1): as unsigned
            // offsets they widen to addresses without a sign extension each.
            const auto ones = _mm_set1_epi32 (1);
            const auto f01 = _mm_sub_epi32 (i01, ones);
            const auto f23 = _mm_sub_epi32 (i23, ones);
            const std::uint32_t firsts[4] = { (std::uint32_t) _mm_cvtsi128_si32 (f01), (std::uint32_t) _mm_cvtsi128_si32 (_mm_shuffle_epi32 (f01, 1)),
                                              (std::uint32_t) _mm_cvtsi128_si32 (f23), (std::uint32_t) _mm_cvtsi128_si32 (_mm_shuffle_epi32 (f23, 1)) };

            const Weights4 w (t);
            _mm_storeu_ps (left + j, weigh (gain, at + j, w.apply (l, firsts)));
            _mm_storeu_ps (right + j, weigh (gain, at + j, w.apply (r, firsts)));
        }
       #endif

        for (; j < count; ++j)
        {
            const auto x = (origin + at[j]) * scale - shift;
            const auto i1 = (int) x;
            const CubicHermiteWeights w ((float) (x - (double) i1));
            const auto g = gain.at (at[j]);
            left[j] = g * w ((float) l[i1 - 1], (float) l[i1], (float) l[i1 + 1], (float) l[i1 + 2]);
            right[j] = g * w ((float) r[i1 - 1], (float) r[i1], (float) r[i1 + 1], (float) r[i1 + 2]);
        }
    }

   #if LUMENARA_CUBIC_READER_SSE2
    static __m128 loadFour (const float* p) noexcept           { return _mm_loadu_ps (p); }

    static __m128 loadFour (const std::int16_t* p) noexcept
    {
        const auto v = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p));
        return _mm_cvtepi32_ps (_mm_srai_epi32 (_mm_unpacklo_epi16 (v, v), 16));
    }

    /** CubicHermiteWeights for four reads side by side, operation for operation. */
    struct Weights4
    {
        explicit Weights4 (__m128 t) noexcept
        {
            const auto t2 = _mm_mul_ps (t, t);
            const auto half = _mm_mul_ps (_mm_set1_ps (0.5f), t);
            const auto threeHalves = _mm_mul_ps (_mm_set1_ps (1.5f), t);
            w0 = _mm_mul_ps (t, _mm_sub_ps (_mm_mul_ps (t, _mm_sub_ps (_mm_set1_ps (1.0f), half)), _mm_set1_ps (0.5f)));
            w1 = _mm_add_ps (_mm_set1_ps (1.0f), _mm_mul_ps (t2, _mm_sub_ps (threeHalves, _mm_set1_ps (2.5f))));
            w2 = _mm_mul_ps (t, _mm_add_ps (_mm_set1_ps (0.5f), _mm_mul_ps (t, _mm_sub_ps (_mm_set1_ps (2.0f), threeHalves))));
            w3 = _mm_mul_ps (t2, _mm_sub_ps (half, _mm_set1_ps (0.5f)));
        }

        /** The four reads of one channel: the frames around each index, turned so that each
            register holds one of the four points of every read, then weighed. */
        template <typename Frame>
        __m128 apply (const Frame* frames, const std::uint32_t (&firsts)[4]) const noexcept
        {
            auto y0 = loadFour (frames + firsts[0]);
            auto y1 = loadFour (frames + firsts[1]);
            auto y2 = loadFour (frames + firsts[2]);
            auto y3 = loadFour (frames + firsts[3]);
            _MM_TRANSPOSE4_PS (y0, y1, y2, y3);

            return _mm_add_ps (_mm_add_ps (_mm_mul_ps (y0, w0), _mm_mul_ps (y1, w1)),
                               _mm_add_ps (_mm_mul_ps (y2, w2), _mm_mul_ps (y3, w3)));
        }

        __m128 w0, w1, w2, w3;
    };

    /** Four reads' values times their gains (left as they are for a gain of one). */
    template <typename Gain>
    static __m128 weigh (const Gain& gain, const double* positions, __m128 values) noexcept
    {
        if constexpr (std::is_same_v<Gain, UnitGain>)
            return values;
        else
            return _mm_mul_ps (gain.four (positions), values);
    }
   #endif

   #if LUMENARA_HAS_AVX2_FORMS
    LUMENARA_AVX2_TARGET static __m128 loadFourWide (const float* p) noexcept  { return _mm_loadu_ps (p); }

    LUMENARA_AVX2_TARGET static __m128 loadFourWide (const std::int16_t* p) noexcept
    {
        return _mm_cvtepi32_ps (_mm_cvtepi16_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p))));
    }

    /** The points of eight reads of one channel, weighed: lane k of each half holds read k of
        that half. Lane for lane the operations of Weights4::apply. */
    template <typename Frame>
    LUMENARA_AVX2_TARGET static __m256 applyEight (const Frame* frames, const std::uint32_t (&firsts)[8],
                                                   __m256 w0, __m256 w1, __m256 w2, __m256 w3) noexcept
    {
        const auto r0 = _mm256_set_m128 (loadFourWide (frames + firsts[4]), loadFourWide (frames + firsts[0]));
        const auto r1 = _mm256_set_m128 (loadFourWide (frames + firsts[5]), loadFourWide (frames + firsts[1]));
        const auto r2 = _mm256_set_m128 (loadFourWide (frames + firsts[6]), loadFourWide (frames + firsts[2]));
        const auto r3 = _mm256_set_m128 (loadFourWide (frames + firsts[7]), loadFourWide (frames + firsts[3]));

        // _MM_TRANSPOSE4_PS in each half.
        const auto t0 = _mm256_unpacklo_ps (r0, r1);
        const auto t1 = _mm256_unpacklo_ps (r2, r3);
        const auto t2 = _mm256_unpackhi_ps (r0, r1);
        const auto t3 = _mm256_unpackhi_ps (r2, r3);
        const auto y0 = _mm256_shuffle_ps (t0, t1, _MM_SHUFFLE (1, 0, 1, 0));
        const auto y1 = _mm256_shuffle_ps (t0, t1, _MM_SHUFFLE (3, 2, 3, 2));
        const auto y2 = _mm256_shuffle_ps (t2, t3, _MM_SHUFFLE (1, 0, 1, 0));
        const auto y3 = _mm256_shuffle_ps (t2, t3, _MM_SHUFFLE (3, 2, 3, 2));

        return weighPoints (y0, y1, y2, y3, w0, w1, w2, w3);
    }

    /** The four points of eight reads, lane by lane, weighed as Weights4::apply weighs them. */
    LUMENARA_AVX2_TARGET LUMENARA_CUBIC_READER_INLINE static __m256 weighPoints (__m256 y0, __m256 y1, __m256 y2, __m256 y3,
                                                                                 __m256 w0, __m256 w1, __m256 w2, __m256 w3) noexcept
    {
        return _mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (y0, w0), _mm256_mul_ps (y1, w1)),
                              _mm256_add_ps (_mm256_mul_ps (y2, w2), _mm256_mul_ps (y3, w3)));
    }

    /** How far past the first read's first point another read's may lie for all eight reads'
        points to lie in one window (windowFrames from it). A held pitch's eight reads span
        3.5 steps, so at up to about a step of a frame a read (a held note, or one below its
        root) they take one register's window; a wider window, picked from two registers, costs
        as much as the loads it saves. */
    static constexpr int windowFrames = 8, windowReach = windowFrames - 4;

    /** A window of eight frames as floats (16-bit frames converted exactly, as loadFourWide). */
    LUMENARA_AVX2_TARGET static __m256 loadWindow (const float* p) noexcept  { return _mm256_loadu_ps (p); }

    LUMENARA_AVX2_TARGET static __m256 loadWindow (const std::int16_t* p) noexcept
    {
        return _mm256_cvtepi32_ps (_mm256_cvtepi16_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (p))));
    }

    /** applyEight for reads whose first points lie offsets[k] (0 to windowReach) frames past
        the window's first frame: the window is loaded once and each point picked from it, the
        same points in the same lanes as applyEight's loads and transpose put them. */
    template <typename Frame>
    LUMENARA_AVX2_TARGET LUMENARA_CUBIC_READER_INLINE static __m256 applyWindow (const Frame* window, __m256i offsets,
                                                                                 __m256 w0, __m256 w1, __m256 w2, __m256 w3) noexcept
    {
        const auto frames = loadWindow (window);
        const auto one = _mm256_set1_epi32 (1);
        const auto at1 = _mm256_add_epi32 (offsets, one);
        const auto at2 = _mm256_add_epi32 (at1, one);
        const auto at3 = _mm256_add_epi32 (at2, one);

        return weighPoints (_mm256_permutevar8x32_ps (frames, offsets), _mm256_permutevar8x32_ps (frames, at1),
                            _mm256_permutevar8x32_ps (frames, at2), _mm256_permutevar8x32_ps (frames, at3), w0, w1, w2, w3);
    }

    /** Eight reads at the positions in q0 (lanes 0 to 3) and q1 (lanes 4 to 7), both channels,
        times their gains. Always inlined: called apart, its registers go through memory.
        Windowed, reads whose points all lie in the window from the first read's first point
        take them from it when it starts at or before lastWindow; the rest load each read's
        four frames. */
    template <bool windowed, typename Frame, typename Gain>
    LUMENARA_AVX2_TARGET LUMENARA_CUBIC_READER_INLINE static void eightReads (__m256d q0, __m256d q1, __m256d origin, __m256d scale, __m256d shift,
                                                 const Frame* l, const Frame* r, const Gain& gain, [[maybe_unused]] int lastWindow,
                                                 __m256& left, __m256& right) noexcept
    {
        const auto x0 = _mm256_sub_pd (_mm256_mul_pd (_mm256_add_pd (origin, q0), scale), shift);
        const auto x1 = _mm256_sub_pd (_mm256_mul_pd (_mm256_add_pd (origin, q1), scale), shift);
        const auto i0 = _mm256_cvttpd_epi32 (x0);
        const auto i1 = _mm256_cvttpd_epi32 (x1);

        // The index back as a double is x rounded towards zero, which rounding gives directly,
        // beside the conversion rather than after it, and in fewer operations.
        constexpr auto towardsZero = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;
        const auto t = _mm256_set_m128 (_mm256_cvtpd_ps (_mm256_sub_pd (x1, _mm256_round_pd (x1, towardsZero))),
                                        _mm256_cvtpd_ps (_mm256_sub_pd (x0, _mm256_round_pd (x0, towardsZero))));

        const auto indexes = _mm256_set_m128i (i1, i0);

        // As Weights4, lane for lane.
        const auto t2 = _mm256_mul_ps (t, t);
        const auto half = _mm256_mul_ps (_mm256_set1_ps (0.5f), t);
        const auto threeHalves = _mm256_mul_ps (_mm256_set1_ps (1.5f), t);
        const auto w0 = _mm256_mul_ps (t, _mm256_sub_ps (_mm256_mul_ps (t, _mm256_sub_ps (_mm256_set1_ps (1.0f), half)), _mm256_set1_ps (0.5f)));
        const auto w1 = _mm256_add_ps (_mm256_set1_ps (1.0f), _mm256_mul_ps (t2, _mm256_sub_ps (threeHalves, _mm256_set1_ps (2.5f))));
        const auto w2 = _mm256_mul_ps (t, _mm256_add_ps (_mm256_set1_ps (0.5f), _mm256_mul_ps (t, _mm256_sub_ps (_mm256_set1_ps (2.0f), threeHalves))));
        const auto w3 = _mm256_mul_ps (t2, _mm256_sub_ps (half, _mm256_set1_ps (0.5f)));

        if constexpr (windowed)
        {
            // Offsets from the first read's index, unsigned: a read behind it lies far out.
            const auto offsets = _mm256_sub_epi32 (indexes, _mm256_broadcastd_epi32 (i0));
            const auto within = _mm256_cmpeq_epi32 (_mm256_min_epu32 (offsets, _mm256_set1_epi32 (windowReach)), offsets);
            const auto start = _mm_cvtsi128_si32 (i0) - 1;

            if (start <= lastWindow && _mm256_movemask_ps (_mm256_castsi256_ps (within)) == 0xff)
            {
                left = applyWindow (l + start, offsets, w0, w1, w2, w3);
                right = applyWindow (r + start, offsets, w0, w1, w2, w3);
                applyGain (gain, q0, q1, left, right);
                return;
            }
        }

        // Each read's first point, one frame before its index, as an unsigned offset (see readWith).
        alignas (32) std::uint32_t firsts[8];
        _mm256_store_si256 (reinterpret_cast<__m256i*> (firsts), _mm256_sub_epi32 (indexes, _mm256_set1_epi32 (1)));
        left = applyEight (l, firsts, w0, w1, w2, w3);
        right = applyEight (r, firsts, w0, w1, w2, w3);
        applyGain (gain, q0, q1, left, right);
    }

    /** Eight reads' values times their gains (left as they are for a gain of one). */
    template <typename Gain>
    LUMENARA_AVX2_TARGET LUMENARA_CUBIC_READER_INLINE static void applyGain (const Gain& gain, __m256d q0, __m256d q1,
                                                                             __m256& left, __m256& right) noexcept
    {
        if constexpr (! std::is_same_v<Gain, UnitGain>)
        {
            const auto g = gain.eight (q0, q1);
            left = _mm256_mul_ps (g, left);
            right = _mm256_mul_ps (g, right);
        }
    }

    /** Reads eight at a time, and seven left over as eight: their spare lane reads at the
        last position and is not stored. Fewer are left to the four-lane and the one-by-one
        reads, which cost less than eight lanes' work with most of it thrown away (stretches
        are short, so nearly every run ends in a few). Returns how many were read. */
    template <typename Frame, typename Gain>
    LUMENARA_AVX2_TARGET static int readEight (const double* at, int count, double origin, double scale, double shift,
                                               const Frame* l, const Frame* r, Gain gain, float* left, float* right) noexcept
    {
        const auto originV = _mm256_set1_pd (origin);
        const auto scaleV = _mm256_set1_pd (scale);
        const auto shiftV = _mm256_set1_pd (shift);
        __m256 outLeft, outRight;
        int j = 0;

        for (; j + 8 <= count; j += 8)
        {
            eightReads<false> (_mm256_loadu_pd (at + j), _mm256_loadu_pd (at + j + 4), originV, scaleV, shiftV, l, r, gain, 0, outLeft, outRight);
            _mm256_storeu_ps (left + j, outLeft);
            _mm256_storeu_ps (right + j, outRight);
        }

        if (const auto remaining = count - j; remaining == 7)
        {
            alignas (32) double positions[8];

            for (int k = 0; k < 8; ++k)
                positions[k] = at[j + std::min (k, remaining - 1)];

            // Stored through the stack: a masked store costs many times a plain one on some processors.
            alignas (32) float lastLeft[8], lastRight[8];
            eightReads<false> (_mm256_load_pd (positions), _mm256_load_pd (positions + 4), originV, scaleV, shiftV, l, r, gain, 0, outLeft, outRight);
            _mm256_store_ps (lastLeft, outLeft);
            _mm256_store_ps (lastRight, outRight);
            std::copy_n (lastLeft, remaining, left + j);
            std::copy_n (lastRight, remaining, right + j);
            j = count;
        }

        return j;
    }

    /** readPair's eight-lane form: a window may start no later than windowFrames before the
        source's end. */
    template <typename Frame, typename Gain>
    LUMENARA_AVX2_TARGET static void pairRuns (Run first, Run second, int count, double origin, double scale, double shift,
                                               const Frame* l, const Frame* r, int last, const Gain& gain) noexcept
    {
        const auto lastWindow = last - (windowFrames - 1);
        const auto originV = _mm256_set1_pd (origin);
        const auto scaleV = _mm256_set1_pd (scale);
        const auto shiftV = _mm256_set1_pd (shift);
        __m256 outLeft, outRight;
        int j = 0;

        for (; j + 4 <= count; j += 4)
        {
            // The first run's four in the low lanes, the second's in the high ones.
            eightReads<true> (_mm256_loadu_pd (first.at + j), _mm256_loadu_pd (second.at + j), originV, scaleV, shiftV, l, r, gain, lastWindow,
                              outLeft, outRight);
            _mm_storeu_ps (first.left + j, _mm256_castps256_ps128 (outLeft));
            _mm_storeu_ps (second.left + j, _mm256_extractf128_ps (outLeft, 1));
            _mm_storeu_ps (first.right + j, _mm256_castps256_ps128 (outRight));
            _mm_storeu_ps (second.right + j, _mm256_extractf128_ps (outRight, 1));
        }

        // The last few as the last four (read again where read already, to the same values);
        // in a run shorter than four, as four whose spare lanes read at the last position, unstored.
        if (j < count && count >= 4)
        {
            j = count - 4;
            eightReads<true> (_mm256_loadu_pd (first.at + j), _mm256_loadu_pd (second.at + j), originV, scaleV, shiftV, l, r, gain, lastWindow,
                              outLeft, outRight);
            _mm_storeu_ps (first.left + j, _mm256_castps256_ps128 (outLeft));
            _mm_storeu_ps (second.left + j, _mm256_extractf128_ps (outLeft, 1));
            _mm_storeu_ps (first.right + j, _mm256_castps256_ps128 (outRight));
            _mm_storeu_ps (second.right + j, _mm256_extractf128_ps (outRight, 1));
        }
        else if (const auto remaining = count - j; remaining > 0)
        {
            alignas (32) double firstAt[4], secondAt[4];

            for (int k = 0; k < 4; ++k)
            {
                firstAt[k] = first.at[j + std::min (k, remaining - 1)];
                secondAt[k] = second.at[j + std::min (k, remaining - 1)];
            }

            eightReads<true> (_mm256_load_pd (firstAt), _mm256_load_pd (secondAt), originV, scaleV, shiftV, l, r, gain, lastWindow, outLeft, outRight);
            storeFirst (first.left + j, _mm256_castps256_ps128 (outLeft), remaining);
            storeFirst (second.left + j, _mm256_extractf128_ps (outLeft, 1), remaining);
            storeFirst (first.right + j, _mm256_castps256_ps128 (outRight), remaining);
            storeFirst (second.right + j, _mm256_extractf128_ps (outRight, 1), remaining);
        }
    }

    /** The first count (1 to 3) lanes of v, in plain stores of two lanes and one. */
    LUMENARA_AVX2_TARGET static void storeFirst (float* to, __m128 v, int count) noexcept
    {
        if ((count & 2) != 0)
        {
            _mm_storel_pi (reinterpret_cast<__m64*> (to), v);
            v = _mm_movehl_ps (v, v);
            to += 2;
        }

        if ((count & 1) != 0)
            _mm_store_ss (to, v);
    }

   #endif
};

#undef LUMENARA_CUBIC_READER_SSE2
#undef LUMENARA_CUBIC_READER_INLINE

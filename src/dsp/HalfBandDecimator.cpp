#include "HalfBandDecimator.h"
#include "VectorUnits.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

// With SSE2 four outputs go together, with AVX2 (where the processor has it) eight, in the
// same operations in the same order as the scalar filter, so the values are the same bit for
// bit every way.
#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define LUMENARA_HALFBAND_SSE2 1
#else
 #define LUMENARA_HALFBAND_SSE2 0
#endif

#if LUMENARA_HAS_AVX2_FORMS
 #include <immintrin.h>
#endif

// GCC's predictive commoning keeps the filter's loads of a stack buffer from one group of
// outputs for the next, in more registers than there are: the spills cost far more than the
// loads they save.
#if defined (__GNUC__) && ! defined (__clang__)
 #define LUMENARA_NO_PREDICTIVE_COMMONING __attribute__ ((optimize ("no-predictive-commoning")))
#else
 #define LUMENARA_NO_PREDICTIVE_COMMONING
#endif

namespace HalfBandDecimatorDetail
{
    /** The non-zero taps on one side of the centre, nearest first, with the centre. A half-band
        filter's even offsets from the centre are zero, so only these are ever multiplied. */
    struct Design
    {
        static constexpr int half = HalfBandDecimator::delay;
        static constexpr int numOdd = (half + 1) / 2;

        std::array<float, HalfBandDecimator::numTaps> all {};
        std::array<float, numOdd> odd {};
        float centre = 0.5f;

        // Each odd tap four and eight times over, for four or eight outputs at once.
        alignas (16) float oddFour[numOdd][4] {};
        alignas (32) float oddEight[numOdd][8] {};

        Design()
        {
            // Windowed sinc at a quarter of the input rate, Kaiser window (beta 7: about 70 dB
            // in the stop band), scaled to unity gain at DC.
            constexpr double beta = 7.0;
            const auto bessel0 = [] (double x)
            {
                double sum = 1.0, term = 1.0;
                for (int k = 1; k < 40; ++k)
                {
                    term *= (x / (2.0 * k)) * (x / (2.0 * k));
                    sum += term;
                }
                return sum;
            };

            double total = 0.0;
            std::array<double, HalfBandDecimator::numTaps> h {};

            for (int n = 0; n < HalfBandDecimator::numTaps; ++n)
            {
                const auto m = n - half;
                const auto sinc = m == 0 ? 0.5 : std::sin (juce::MathConstants<double>::pi * m * 0.5) / (juce::MathConstants<double>::pi * m);
                const auto r = (double) m / half;
                h[(size_t) n] = (m % 2 == 0 && m != 0) ? 0.0 : sinc * bessel0 (beta * std::sqrt (1.0 - r * r)) / bessel0 (beta);
                total += h[(size_t) n];
            }

            for (int n = 0; n < HalfBandDecimator::numTaps; ++n)
                all[(size_t) n] = (float) (h[(size_t) n] / total);

            centre = all[(size_t) half];

            for (int k = 0; k < numOdd; ++k)
            {
                odd[(size_t) k] = all[(size_t) (half + 1 + 2 * k)];
                std::fill (std::begin (oddFour[k]), std::end (oddFour[k]), odd[(size_t) k]);
                std::fill (std::begin (oddEight[k]), std::end (oddEight[k]), odd[(size_t) k]);
            }
        }
    };

    const Design& design()
    {
        static const Design d;
        return d;
    }

    /** The weighted pairs of one output, added to what it starts from: from its own centre
        value, or from nothing. before and after point at the pair nearest the centre; pair k
        lies at before[-k] and after[k]. The scalar form of every output. */
    inline float addPairs (float sum, const float* before, const float* after) noexcept
    {
        const auto& d = design();

        for (int k = 0; k < Design::numOdd; ++k)
            sum += d.odd[(size_t) k] * (before[-k] + after[k]);

        return sum;
    }

    /** Outputs of decimateAddingSum summed on the stack at once. */
    constexpr int sumTile = 256;

    /** The length of the next tile of a run with left outputs to go: none shorter than eight
        (a short last one takes from the one before), for the eight-lane loops. */
    constexpr int tileLength (int left) noexcept
    {
        return left <= sumTile ? left : (left - sumTile < 8 ? sumTile - 8 : sumTile);
    }

   #if LUMENARA_HALFBAND_SSE2
    /** The odd taps, each in every lane, loaded once before a loop rather than once per
        output group (the design's guard and loads would otherwise run inside it). */
    struct Taps4
    {
        Taps4() noexcept
        {
            const auto& d = design();

            for (int k = 0; k < Design::numOdd; ++k)
                odd[k] = _mm_load_ps (d.oddFour[k]);
        }

        __m128 odd[Design::numOdd];
    };

    /** addPairs for four consecutive outputs at once, in the same operations in the same
        order, so each gives the scalar value bit for bit. */
    inline __m128 addPairs4 (__m128 sum, const float* before, const float* after, const Taps4& taps) noexcept
    {
        for (int k = 0; k < Design::numOdd; ++k)
            sum = _mm_add_ps (sum, _mm_mul_ps (taps.odd[k], _mm_add_ps (_mm_loadu_ps (before - k), _mm_loadu_ps (after + k))));

        return sum;
    }
   #endif

   #if LUMENARA_HAS_AVX2_FORMS
    /** addPairs for eight consecutive outputs at once, in the same operations in the same order. */
    LUMENARA_AVX2_TARGET inline __m256 addPairs8 (__m256 sum, const float* before, const float* after, const Design& d) noexcept
    {
        for (int k = 0; k < Design::numOdd; ++k)
            sum = _mm256_add_ps (sum, _mm256_mul_ps (_mm256_load_ps (d.oddEight[k]), _mm256_add_ps (_mm256_loadu_ps (before - k), _mm256_loadu_ps (after + k))));

        return sum;
    }

    /** sum + tap k times (left + right), for one group of eight outputs. */
    LUMENARA_AVX2_TARGET inline __m256 addPair (__m256 sum, int k, __m256 left, __m256 right, const Design& d) noexcept
    {
        return _mm256_add_ps (sum, _mm256_mul_ps (_mm256_load_ps (d.oddEight[k]), _mm256_add_ps (left, right)));
    }

    /** A window of values loaded once for two pairs. GCC would load it again for each (it
        takes a value loaded from memory as that memory), spending a load instruction on each
        pair; an empty statement that may change it holds it in a register instead. */
    LUMENARA_AVX2_TARGET inline __m256 loadShared (const float* at) noexcept
    {
        auto value = _mm256_loadu_ps (at);
       #if defined (__GNUC__)
        asm ("" : "+x" (value));
       #endif
        return value;
    }

    /** addPairs8 for sixteen consecutive outputs at once, as two groups of eight in the same
        operations in the same order each, with after = before + 1 (as every caller reads
        them). Sixteen of the windows of eight values the second group reads are windows the
        first reads too: each is loaded once for both (and written in the order that keeps the
        fewest of them waiting in registers at once). */
    LUMENARA_AVX2_TARGET inline void addPairs16 (__m256& first, __m256& second, const float* before, const Design& d) noexcept
    {
        static_assert (Design::numOdd == 12);

        // The first group's pair k reads the windows at -k and 1 + k, the second's at 8 - k
        // and 9 + k.
        __m256 low[4], high[12];

        for (int k = 0; k < 8; ++k)
        {
            high[k] = loadShared (before + 1 + k);
            const auto left = k < 4 ? (low[k] = loadShared (before - k)) : _mm256_loadu_ps (before - k);
            first = addPair (first, k, left, high[k], d);
        }

        for (int k = 0; k < 4; ++k)
        {
            high[8 + k] = loadShared (before + 9 + k);
            second = addPair (second, k, high[7 - k], high[8 + k], d);
            first = addPair (first, 8 + k, _mm256_loadu_ps (before - 8 - k), high[8 + k], d);
        }

        for (int k = 4; k < Design::numOdd; ++k)
            second = addPair (second, k, k < 8 ? high[7 - k] : low[k - 8], _mm256_loadu_ps (before + 9 + k), d);
    }

    /** A mask of the first count lanes of eight. */
    LUMENARA_AVX2_TARGET inline __m256i lanesBelow (int count) noexcept
    {
        return _mm256_cmpgt_epi32 (_mm256_set1_epi32 (count), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7));
    }

    /** addPairs8 for the lanes of mask alone: the others read nothing and come out zero. */
    LUMENARA_AVX2_TARGET inline __m256 addPairs8Masked (__m256 sum, const float* before, const float* after, __m256i mask,
                                                        const Design& d) noexcept
    {
        for (int k = 0; k < Design::numOdd; ++k)
            sum = _mm256_add_ps (sum, _mm256_mul_ps (_mm256_load_ps (d.oddEight[k]),
                                                     _mm256_add_ps (_mm256_maskload_ps (before - k, mask), _mm256_maskload_ps (after + k, mask))));

        return sum;
    }

    /** Lanes from first on set, those before it clear. */
    LUMENARA_AVX2_TARGET inline __m256 lanesFrom (int first) noexcept
    {
        return _mm256_castsi256_ps (_mm256_cmpgt_epi32 (_mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32 (first - 1)));
    }

    /** out[0..7] += sum in the lanes from first on; the lanes before it, already added, gain
        -0 (which leaves every value as it is, -0 included). */
    LUMENARA_AVX2_TARGET inline void addLanesFrom (float* out, __m256 sum, int first) noexcept
    {
        const auto added = _mm256_blendv_ps (_mm256_set1_ps (-0.0f), sum, lanesFrom (first));
        _mm256_storeu_ps (out, _mm256_add_ps (_mm256_loadu_ps (out), added));
    }

    // A run of eight or more ends with the eight values up to its end, read as the others are
    // (each output reads nothing beyond its own window) and added only in the lanes not yet
    // added. A shorter run is read under a mask and written from a copy on the stack: a masked
    // store costs many times a plain one on some processors.

    /** The filter's outputs eight at a time, added into out (decimateAdding) or written
        there (decimate). */
    template <bool adding>
    LUMENARA_NO_PREDICTIVE_COMMONING LUMENARA_AVX2_TARGET
    void decimateEight (const float* centres, const float* before, const float* after, float* out, int numOut) noexcept
    {
        const auto& d = design();
        const auto centre = _mm256_set1_ps (d.centre);
        int i = 0;

        for (; i + 8 <= numOut; i += 8)
        {
            const auto sum = addPairs8 (_mm256_mul_ps (centre, _mm256_loadu_ps (centres + i)), before + i, after + i, d);
            _mm256_storeu_ps (out + i, adding ? _mm256_add_ps (_mm256_loadu_ps (out + i), sum) : sum);
        }

        if (i == numOut)
            return;

        if (numOut >= 8)
        {
            // Written again, the outputs already there stay as they are.
            const auto last = numOut - 8;
            const auto sum = addPairs8 (_mm256_mul_ps (centre, _mm256_loadu_ps (centres + last)), before + last, after + last, d);

            if constexpr (adding)
                addLanesFrom (out + last, sum, i - last);
            else
                _mm256_storeu_ps (out + last, sum);

            return;
        }

        const auto mask = lanesBelow (numOut);
        alignas (32) float sum[8];
        _mm256_store_ps (sum, addPairs8Masked (_mm256_mul_ps (centre, _mm256_maskload_ps (centres, mask)), before, after, mask, d));

        for (int k = 0; k < numOut; ++k)
            out[k] = adding ? out[k] + sum[k] : sum[k];
    }

    /** Eight values from index at of numStreams streams, added in order. */
    template <int numStreams>
    LUMENARA_AVX2_TARGET inline __m256 sumEight (const float* const* streams, int at) noexcept
    {
        auto sum = _mm256_loadu_ps (streams[0] + at);

        for (int s = 1; s < numStreams; ++s)
            sum = _mm256_add_ps (sum, _mm256_loadu_ps (streams[s] + at));

        return sum;
    }

    /** The odd values of one channel's tile of n outputs (from output first on), each the sum
        of numStreams streams in order, onto the stack at oddSum (aligned), history first. The
        last eight end where the values do: nothing past them is read. */
    template <int numStreams>
    LUMENARA_AVX2_TARGET inline void sumOddValues (const HalfBandDecimator::Streams& streams, int first, int n, float* oddSum) noexcept
    {
        constexpr auto oddHistory = HalfBandDecimator::oddHistory;

        // The streams from where the tile reads them, in locals that the sums cannot alias (or
        // every store would load them again).
        const float* odds[numStreams];

        for (int s = 0; s < numStreams; ++s)
            odds[s] = streams.odd[s] + first - oddHistory;

        const auto numOdd = n + oddHistory;
        int j = 0;

        for (; j + 8 <= numOdd; j += 8)
            _mm256_store_ps (oddSum + j, sumEight<numStreams> (odds, j));

        if (j < numOdd)
            _mm256_storeu_ps (oddSum + numOdd - 8, sumEight<numStreams> (odds, numOdd - 8));
    }

    /** One channel's tile of n outputs (eight or more, from output first on) added into to,
        from its odd values summed by sumOddValues and its centres summed where they are read. */
    template <int numStreams>
    LUMENARA_AVX2_TARGET inline void decimateTile (const HalfBandDecimator::Streams& streams, int first, int n, const float* oddSum, float* to,
                                                   const Design& d) noexcept
    {
        constexpr auto oddHistory = HalfBandDecimator::oddHistory;
        constexpr auto evenHistory = HalfBandDecimator::evenHistory;
        const auto centre = _mm256_set1_ps (d.centre);
        const float* centres[numStreams];

        for (int s = 0; s < numStreams; ++s)
            centres[s] = streams.even[s] + first - evenHistory;

        // As decimateAdding reads its phases, with oddSum[0] the first odd value of history.
        const auto* before = oddSum + oddHistory - evenHistory - 1;
        const auto* after = oddSum + oddHistory - evenHistory;
        int i = 0;

        for (; i + 16 <= n; i += 16)
        {
            auto sum = _mm256_mul_ps (centre, sumEight<numStreams> (centres, i));
            auto next = _mm256_mul_ps (centre, sumEight<numStreams> (centres, i + 8));
            addPairs16 (sum, next, before + i, d);
            _mm256_storeu_ps (to + i, _mm256_add_ps (_mm256_loadu_ps (to + i), sum));
            _mm256_storeu_ps (to + i + 8, _mm256_add_ps (_mm256_loadu_ps (to + i + 8), next));
        }

        for (; i + 8 <= n; i += 8)
        {
            const auto sum = addPairs8 (_mm256_mul_ps (centre, sumEight<numStreams> (centres, i)), before + i, after + i, d);
            _mm256_storeu_ps (to + i, _mm256_add_ps (_mm256_loadu_ps (to + i), sum));
        }

        if (i < n)
        {
            const auto last = n - 8;
            addLanesFrom (to + last, addPairs8 (_mm256_mul_ps (centre, sumEight<numStreams> (centres, last)), before + last, after + last, d),
                          i - last);
        }
    }

    /** decimateAddingSum's outputs (eight or more per channel) from numStreams streams, eight
        at a time, a tile at once. The odd values, each read by twenty-four outputs, are summed
        once onto the stack; the even ones, each the centre of one output, are summed where
        the filter reads them. The sums add the streams in order, as summing them first does.
        A pair of channels has both its channels' odd values summed before either is brought
        down: the filter reads them across the sums' stores, which it cannot take straight
        from stores still on their way to memory, and the other channel's sums give those
        time to land. */
    template <int numStreams>
    LUMENARA_NO_PREDICTIVE_COMMONING LUMENARA_AVX2_TARGET
    void decimateSumEight (const HalfBandDecimator::Streams* channels, int numChannels, float* const* out, int numOut) noexcept
    {
        constexpr int oddRoom = (sumTile + HalfBandDecimator::oddHistory + 7) / 8 * 8;   // the second channel's sums aligned as the first's
        const auto& d = design();
        alignas (32) float oddSums[2][oddRoom];

        for (int ch = 0; ch < numChannels; ch += 2)
        {
            const auto pair = ch + 1 < numChannels;

            for (int first = 0; first < numOut;)
            {
                const auto n = tileLength (numOut - first);
                sumOddValues<numStreams> (channels[ch], first, n, oddSums[0]);

                if (pair)
                    sumOddValues<numStreams> (channels[ch + 1], first, n, oddSums[1]);

                decimateTile<numStreams> (channels[ch], first, n, oddSums[0], out[ch] + first, d);

                if (pair)
                    decimateTile<numStreams> (channels[ch + 1], first, n, oddSums[1], out[ch + 1] + first, d);

                first += n;
            }
        }
    }

    /** own and halfway's eight values each, interleaved into to[0..15]. */
    LUMENARA_AVX2_TARGET inline void storeInterleaved (__m256 own, __m256 halfway, float* to) noexcept
    {
        const auto low = _mm256_unpacklo_ps (own, halfway);    // pairs 0, 1 and 4, 5
        const auto high = _mm256_unpackhi_ps (own, halfway);   // pairs 2, 3 and 6, 7
        _mm256_storeu_ps (to, _mm256_permute2f128_ps (low, high, 0x20));
        _mm256_storeu_ps (to + 8, _mm256_permute2f128_ps (low, high, 0x31));
    }

    /** interpolateHalfwayInterleaved's values eight at a time: each group's halfway values go
        out beside their own values from the registers they are made in. */
    LUMENARA_AVX2_TARGET void interpolateHalfwayInterleavedEight (const float* in, float* out, int count) noexcept
    {
        const auto two = _mm256_set1_ps (2.0f);
        const auto& d = design();
        int m = 0;

        for (; m + 16 <= count; m += 16)
        {
            auto first = _mm256_setzero_ps(), second = _mm256_setzero_ps();
            addPairs16 (first, second, in + m, d);
            storeInterleaved (_mm256_loadu_ps (in + m), _mm256_mul_ps (two, first), out + 2 * m);
            storeInterleaved (_mm256_loadu_ps (in + m + 8), _mm256_mul_ps (two, second), out + 2 * m + 16);
        }

        for (; m + 8 <= count; m += 8)
            storeInterleaved (_mm256_loadu_ps (in + m), _mm256_mul_ps (two, addPairs8 (_mm256_setzero_ps(), in + m, in + m + 1, d)), out + 2 * m);

        if (m == count)
            return;

        // The last eight again, over values already there: the same values.
        if (count >= 8)
        {
            m = count - 8;
            storeInterleaved (_mm256_loadu_ps (in + m), _mm256_mul_ps (two, addPairs8 (_mm256_setzero_ps(), in + m, in + m + 1, d)), out + 2 * m);
            return;
        }

        const auto mask = lanesBelow (count);
        alignas (32) float values[16];
        storeInterleaved (_mm256_maskload_ps (in, mask), _mm256_mul_ps (two, addPairs8Masked (_mm256_setzero_ps(), in, in + 1, mask, d)), values);
        std::copy_n (values, 2 * count, out);
    }
   #endif

    /** Outputs of decimate() split into phases at once. */
    constexpr int tile = 256;
}

void HalfBandDecimator::decimate (const float* input, float* out, int numOut) noexcept
{
    using namespace HalfBandDecimatorDetail;
    const auto& d = design();
    constexpr auto half = Design::half;
    constexpr auto centreIndex = half / 2;   // half is odd: the centre is an odd input sample

    // Split into its even and odd samples, a tile's window reads contiguously: output i is
    // centred on odd[i + centreIndex], and its neighbours at odd distances 2k + 1 are
    // even[i + centreIndex - k] and even[i + centreIndex + 1 + k].
    static_assert (half % 2 == 1 && centreIndex + 1 == Design::numOdd);
    constexpr int reach = 2 * Design::numOdd;
    float even[tile + reach], odd[tile + reach];

    for (int first = 0; first < numOut; first += tile)
    {
        const auto n = juce::jmin (tile, numOut - first);
        const auto* in = input + 2 * first;

        // The window holds 2 n + numTaps - 2 samples: n + reach - 1 even ones and n + reach - 2
        // odd ones, of which n + centreIndex are read.
        const auto evens = n + reach - 1;
        int j = 0;

       #if LUMENARA_HALFBAND_SSE2
        for (; 2 * j + 8 <= 2 * evens - 1; j += 4)
        {
            const auto a = _mm_loadu_ps (in + 2 * j);
            const auto b = _mm_loadu_ps (in + 2 * j + 4);
            _mm_storeu_ps (even + j, _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0)));
            _mm_storeu_ps (odd + j, _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1)));
        }
       #endif

        for (; j < evens; ++j)
        {
            even[j] = in[2 * j];

            if (j < n + centreIndex)
                odd[j] = in[2 * j + 1];
        }

        int i = 0;

       #if LUMENARA_HAS_AVX2_FORMS
        if (VectorUnits::useAvx2())
        {
            decimateEight<false> (odd + centreIndex, even + centreIndex, even + centreIndex + 1, out + first, n);
            continue;
        }
       #endif

       #if LUMENARA_HALFBAND_SSE2
        const auto centre = _mm_set1_ps (d.centre);
        const Taps4 taps;

        for (; i + 4 <= n; i += 4)
            _mm_storeu_ps (out + first + i, addPairs4 (_mm_mul_ps (centre, _mm_loadu_ps (odd + i + centreIndex)),
                                                       even + i + centreIndex, even + i + centreIndex + 1, taps));
       #endif

        for (; i < n; ++i)
            out[first + i] = addPairs (d.centre * odd[i + centreIndex], even + i + centreIndex, even + i + centreIndex + 1);
    }
}

void HalfBandDecimator::decimateAdding (const float* even, const float* odd, float* out, int numOut) noexcept
{
    using namespace HalfBandDecimatorDetail;
    static_assert (oddHistory == Design::numOdd * 2 - 1 && evenHistory == Design::numOdd - 1);

    // Centred on stream sample 2i - 2 evenHistory, an even one; its neighbours at odd
    // distances 2k + 1 are odd[i - evenHistory - 1 - k] and odd[i - evenHistory + k].
    const auto* centres = even - evenHistory;
    const auto* before = odd - evenHistory - 1;
    const auto* after = odd - evenHistory;
    int i = 0;

   #if LUMENARA_HAS_AVX2_FORMS
    if (VectorUnits::useAvx2())
    {
        decimateEight<true> (centres, before, after, out, numOut);
        return;
    }
   #endif

    const auto& d = design();

   #if LUMENARA_HALFBAND_SSE2
    const auto centre = _mm_set1_ps (d.centre);
    const Taps4 taps;

    for (; i + 4 <= numOut; i += 4)
    {
        const auto sum = addPairs4 (_mm_mul_ps (centre, _mm_loadu_ps (centres + i)), before + i, after + i, taps);
        _mm_storeu_ps (out + i, _mm_add_ps (_mm_loadu_ps (out + i), sum));
    }
   #endif

    for (; i < numOut; ++i)
        out[i] += addPairs (d.centre * centres[i], before + i, after + i);
}

namespace HalfBandDecimatorDetail
{
    /** decimateAddingSum where the eight-lane form does not run: one stream is brought down
        where it lies; more are summed onto the stack first, a tile at once (the values each
        output reads), and brought down as one stream. */
    void sumThenDecimate (const HalfBandDecimator::Streams* channels, int numChannels, int numStreams, float* const* out, int numOut) noexcept
    {
        constexpr auto evenHistory = HalfBandDecimator::evenHistory;
        constexpr auto oddHistory = HalfBandDecimator::oddHistory;
        float evenSum[sumTile], oddSum[sumTile + oddHistory];

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto& streams = channels[ch];

            if (numStreams == 1)
            {
                HalfBandDecimator::decimateAdding (streams.even[0], streams.odd[0], out[ch], numOut);
                continue;
            }

            for (int first = 0; first < numOut;)
            {
                const auto n = tileLength (numOut - first);

                for (int j = -evenHistory; j < n - evenHistory; ++j)
                {
                    auto sum = streams.even[0][first + j];

                    for (int s = 1; s < numStreams; ++s)
                        sum += streams.even[s][first + j];

                    evenSum[j + evenHistory] = sum;
                }

                for (int j = -oddHistory; j < n; ++j)
                {
                    auto sum = streams.odd[0][first + j];

                    for (int s = 1; s < numStreams; ++s)
                        sum += streams.odd[s][first + j];

                    oddSum[j + oddHistory] = sum;
                }

                HalfBandDecimator::decimateAdding (evenSum + evenHistory, oddSum + oddHistory, out[ch] + first, n);
                first += n;
            }
        }
    }
}

void HalfBandDecimator::decimateAddingSum (const Streams* channels, int numChannels, int numStreams, float* const* out, int numOut) noexcept
{
    using namespace HalfBandDecimatorDetail;
    jassert (numStreams >= 1 && numStreams <= maxStreams);

   #if LUMENARA_HAS_AVX2_FORMS
    if (numStreams > 1 && numOut >= 8 && VectorUnits::useAvx2())
    {
        switch (numStreams)
        {
            case 2:  return decimateSumEight<2> (channels, numChannels, out, numOut);
            case 3:  return decimateSumEight<3> (channels, numChannels, out, numOut);
            default: return decimateSumEight<4> (channels, numChannels, out, numOut);
        }
    }
   #endif

    sumThenDecimate (channels, numChannels, numStreams, out, numOut);
}

void HalfBandDecimator::interpolateHalfwayInterleaved (const float* in, float* out, int count) noexcept
{
    // The odd taps, doubled, weigh the neighbours at distances 1/2, 3/2 ... on either side.
    using namespace HalfBandDecimatorDetail;
    int m = 0;

   #if LUMENARA_HAS_AVX2_FORMS
    if (VectorUnits::useAvx2())
    {
        interpolateHalfwayInterleavedEight (in, out, count);
        return;
    }
   #endif

   #if LUMENARA_HALFBAND_SSE2
    const auto two = _mm_set1_ps (2.0f);
    const Taps4 taps;

    for (; m + 4 <= count; m += 4)
    {
        const auto own = _mm_loadu_ps (in + m);
        const auto halfway = _mm_mul_ps (two, addPairs4 (_mm_setzero_ps(), in + m, in + m + 1, taps));
        _mm_storeu_ps (out + 2 * m, _mm_unpacklo_ps (own, halfway));
        _mm_storeu_ps (out + 2 * m + 4, _mm_unpackhi_ps (own, halfway));
    }
   #endif

    for (; m < count; ++m)
    {
        out[2 * m] = in[m];
        out[2 * m + 1] = 2.0f * addPairs (0.0f, in + m, in + m + 1);
    }
}

const std::array<float, HalfBandDecimator::numTaps>& HalfBandDecimator::taps() noexcept
{
    return HalfBandDecimatorDetail::design().all;
}

#undef LUMENARA_HALFBAND_SSE2
#undef LUMENARA_NO_PREDICTIVE_COMMONING

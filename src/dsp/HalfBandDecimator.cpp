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

        // Each odd tap four times over, for four outputs at once.
        alignas (16) float oddFour[numOdd][4] {};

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
    LUMENARA_AVX2_TARGET inline __m256 addPairs8 (__m256 sum, const float* before, const float* after, const __m256 (&taps)[Design::numOdd]) noexcept
    {
        for (int k = 0; k < Design::numOdd; ++k)
            sum = _mm256_add_ps (sum, _mm256_mul_ps (taps[k], _mm256_add_ps (_mm256_loadu_ps (before - k), _mm256_loadu_ps (after + k))));

        return sum;
    }

    /** The odd taps in every lane, loaded once before a loop (as Taps4). */
    LUMENARA_AVX2_TARGET inline void loadTaps8 (__m256 (&taps)[Design::numOdd]) noexcept
    {
        const auto& d = design();

        for (int k = 0; k < Design::numOdd; ++k)
            taps[k] = _mm256_set1_ps (d.odd[(size_t) k]);
    }

    /** A mask of the first count lanes of eight. */
    LUMENARA_AVX2_TARGET inline __m256i lanesBelow (int count) noexcept
    {
        return _mm256_cmpgt_epi32 (_mm256_set1_epi32 (count), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7));
    }

    /** addPairs8 for the lanes of mask alone: the others read nothing and come out zero. */
    LUMENARA_AVX2_TARGET inline __m256 addPairs8Masked (__m256 sum, const float* before, const float* after, __m256i mask,
                                                        const __m256 (&taps)[Design::numOdd]) noexcept
    {
        for (int k = 0; k < Design::numOdd; ++k)
            sum = _mm256_add_ps (sum, _mm256_mul_ps (taps[k],
                                                     _mm256_add_ps (_mm256_maskload_ps (before - k, mask), _mm256_maskload_ps (after + k, mask))));

        return sum;
    }

    // The last few of a run are read under a mask (nothing past the run is touched) but
    // written from a copy on the stack: a masked store costs many times a plain one on some
    // processors.

    /** decimateAdding's outputs eight at a time, the last few in one go. */
    LUMENARA_AVX2_TARGET void decimateAddingEight (const float* centres, const float* before, const float* after,
                                                   float* out, int numOut) noexcept
    {
        const auto centre = _mm256_set1_ps (design().centre);
        __m256 taps[Design::numOdd];
        loadTaps8 (taps);
        int i = 0;

        for (; i + 8 <= numOut; i += 8)
        {
            const auto sum = addPairs8 (_mm256_mul_ps (centre, _mm256_loadu_ps (centres + i)), before + i, after + i, taps);
            _mm256_storeu_ps (out + i, _mm256_add_ps (_mm256_loadu_ps (out + i), sum));
        }

        if (i < numOut)
        {
            const auto mask = lanesBelow (numOut - i);
            alignas (32) float sum[8];
            _mm256_store_ps (sum, addPairs8Masked (_mm256_mul_ps (centre, _mm256_maskload_ps (centres + i, mask)), before + i, after + i, mask, taps));

            for (int k = 0; i + k < numOut; ++k)
                out[i + k] += sum[k];
        }
    }

    /** interpolateHalfway's values eight at a time, the last few in one go. */
    LUMENARA_AVX2_TARGET void interpolateHalfwayEight (const float* in, float* out, int count) noexcept
    {
        const auto two = _mm256_set1_ps (2.0f);
        __m256 taps[Design::numOdd];
        loadTaps8 (taps);
        int m = 0;

        for (; m + 8 <= count; m += 8)
            _mm256_storeu_ps (out + m, _mm256_mul_ps (two, addPairs8 (_mm256_setzero_ps(), in + m, in + m + 1, taps)));

        if (m < count)
        {
            const auto mask = lanesBelow (count - m);
            alignas (32) float values[8];
            _mm256_store_ps (values, _mm256_mul_ps (two, addPairs8Masked (_mm256_setzero_ps(), in + m, in + m + 1, mask, taps)));
            std::copy_n (values, count - m, out + m);
        }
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
    const auto& d = design();

    // Centred on stream sample 2i - 2 evenHistory, an even one; its neighbours at odd
    // distances 2k + 1 are odd[i - evenHistory - 1 - k] and odd[i - evenHistory + k].
    const auto* centres = even - evenHistory;
    const auto* before = odd - evenHistory - 1;
    const auto* after = odd - evenHistory;
    int i = 0;

   #if LUMENARA_HAS_AVX2_FORMS
    if (VectorUnits::useAvx2())
    {
        decimateAddingEight (centres, before, after, out, numOut);
        return;
    }
   #endif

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

void HalfBandDecimator::interpolateHalfway (const float* in, float* out, int count) noexcept
{
    // The odd taps, doubled, weigh the neighbours at distances 1/2, 3/2 ... on either side.
    using namespace HalfBandDecimatorDetail;
    int m = 0;

   #if LUMENARA_HAS_AVX2_FORMS
    if (VectorUnits::useAvx2())
    {
        interpolateHalfwayEight (in, out, count);
        return;
    }
   #endif

   #if LUMENARA_HALFBAND_SSE2
    const auto two = _mm_set1_ps (2.0f);
    const Taps4 taps;

    for (; m + 4 <= count; m += 4)
        _mm_storeu_ps (out + m, _mm_mul_ps (two, addPairs4 (_mm_setzero_ps(), in + m, in + m + 1, taps)));
   #endif

    for (; m < count; ++m)
        out[m] = 2.0f * addPairs (0.0f, in + m, in + m + 1);
}

const std::array<float, HalfBandDecimator::numTaps>& HalfBandDecimator::taps() noexcept
{
    return HalfBandDecimatorDetail::design().all;
}

#undef LUMENARA_HALFBAND_SSE2

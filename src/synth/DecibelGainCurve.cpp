#include "DecibelGainCurve.h"

#include <algorithm>
#include <cmath>

#include "dsp/VectorUnits.h"

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define LUMENARA_GAIN_SSE2 1
#else
 #define LUMENARA_GAIN_SSE2 0
#endif

#if LUMENARA_HAS_AVX2_FORMS
 #include <immintrin.h>
#endif

namespace
{
    constexpr float dbToExponent = 0.1151292546497023f;   // ln 10 / 20

   #if LUMENARA_GAIN_SSE2
    /** ln x for x > 0 (x at the smallest normal float or above), four at a time: the mantissa
        brought within [sqrt(1/2), sqrt(2)) and a polynomial of degree nine for ln(1 + z), good
        to a float's last bit or two. */
    inline __m128 logFour (__m128 x) noexcept
    {
        const auto one = _mm_set1_ps (1.0f);
        x = _mm_max_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (0x00800000)));

        auto exponent = _mm_sub_epi32 (_mm_srli_epi32 (_mm_castps_si128 (x), 23), _mm_set1_epi32 (0x7f));
        x = _mm_or_ps (_mm_and_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (~0x7f800000))), _mm_set1_ps (0.5f));
        auto e = _mm_add_ps (_mm_cvtepi32_ps (exponent), one);

        const auto below = _mm_cmplt_ps (x, _mm_set1_ps (0.707106781186547524f));
        const auto extra = _mm_and_ps (x, below);
        x = _mm_sub_ps (x, one);
        e = _mm_sub_ps (e, _mm_and_ps (one, below));
        x = _mm_add_ps (x, extra);

        const auto z = _mm_mul_ps (x, x);
        auto y = _mm_set1_ps (7.0376836292e-2f);

        for (const auto c : { -1.1514610310e-1f, 1.1676998740e-1f, -1.2420140846e-1f, 1.4249322787e-1f,
                              -1.6668057665e-1f, 2.0000714765e-1f, -2.4999993993e-1f, 3.3333331174e-1f })
            y = _mm_add_ps (_mm_mul_ps (y, x), _mm_set1_ps (c));

        y = _mm_mul_ps (_mm_mul_ps (y, x), z);
        y = _mm_add_ps (y, _mm_mul_ps (e, _mm_set1_ps (-2.12194440e-4f)));
        y = _mm_sub_ps (y, _mm_mul_ps (z, _mm_set1_ps (0.5f)));
        x = _mm_add_ps (x, y);
        return _mm_add_ps (x, _mm_mul_ps (e, _mm_set1_ps (0.693359375f)));
    }

    /** e^x for x within -87...88, four at a time: a power of two and a polynomial of degree
        six on the rest, good to a float's last bit or two. */
    inline __m128 expFour (__m128 x) noexcept
    {
        const auto one = _mm_set1_ps (1.0f);
        x = _mm_min_ps (_mm_max_ps (x, _mm_set1_ps (-87.0f)), _mm_set1_ps (88.0f));

        // The nearest whole power of two, rounded down from x log2 e + 1/2.
        auto fx = _mm_add_ps (_mm_mul_ps (x, _mm_set1_ps (1.44269504088896341f)), _mm_set1_ps (0.5f));
        auto truncated = _mm_cvtepi32_ps (_mm_cvttps_epi32 (fx));
        fx = _mm_sub_ps (truncated, _mm_and_ps (_mm_cmpgt_ps (truncated, fx), one));

        x = _mm_sub_ps (x, _mm_mul_ps (fx, _mm_set1_ps (0.693359375f)));
        x = _mm_sub_ps (x, _mm_mul_ps (fx, _mm_set1_ps (-2.12194440e-4f)));

        const auto z = _mm_mul_ps (x, x);
        auto y = _mm_set1_ps (1.9875691500e-4f);

        for (const auto c : { 1.3981999507e-3f, 8.3334519073e-3f, 4.1665795894e-2f, 1.6666665459e-1f, 5.0000001201e-1f })
            y = _mm_add_ps (_mm_mul_ps (y, x), _mm_set1_ps (c));

        y = _mm_add_ps (_mm_add_ps (_mm_mul_ps (y, z), x), one);

        const auto power = _mm_slli_epi32 (_mm_add_epi32 (_mm_cvttps_epi32 (fx), _mm_set1_epi32 (0x7f)), 23);
        return _mm_mul_ps (y, _mm_castsi128_ps (power));
    }
   #endif

   #if LUMENARA_HAS_AVX2_FORMS
    // logFour and expFour eight lanes at a time, for several groups of eight side by side:
    // the same float operations in the same order lane by lane, without fused multiply-adds,
    // so they agree bit for bit. Each group is one long chain of dependent steps; taken side
    // by side, the groups' steps fill each other's waits.
    template <int groups>
    LUMENARA_AVX2_TARGET inline void logEights (__m256 (&v)[groups]) noexcept
    {
        const auto one = _mm256_set1_ps (1.0f);
        __m256 x[groups], e[groups], z[groups], y[groups];

        for (int g = 0; g < groups; ++g)
        {
            x[g] = _mm256_max_ps (v[g], _mm256_castsi256_ps (_mm256_set1_epi32 (0x00800000)));

            const auto exponent = _mm256_sub_epi32 (_mm256_srli_epi32 (_mm256_castps_si256 (x[g]), 23), _mm256_set1_epi32 (0x7f));
            x[g] = _mm256_or_ps (_mm256_and_ps (x[g], _mm256_castsi256_ps (_mm256_set1_epi32 (~0x7f800000))), _mm256_set1_ps (0.5f));
            e[g] = _mm256_add_ps (_mm256_cvtepi32_ps (exponent), one);

            const auto below = _mm256_cmp_ps (x[g], _mm256_set1_ps (0.707106781186547524f), _CMP_LT_OS);
            const auto extra = _mm256_and_ps (x[g], below);
            x[g] = _mm256_sub_ps (x[g], one);
            e[g] = _mm256_sub_ps (e[g], _mm256_and_ps (one, below));
            x[g] = _mm256_add_ps (x[g], extra);

            z[g] = _mm256_mul_ps (x[g], x[g]);
            y[g] = _mm256_set1_ps (7.0376836292e-2f);
        }

        for (const auto c : { -1.1514610310e-1f, 1.1676998740e-1f, -1.2420140846e-1f, 1.4249322787e-1f,
                              -1.6668057665e-1f, 2.0000714765e-1f, -2.4999993993e-1f, 3.3333331174e-1f })
            for (int g = 0; g < groups; ++g)
                y[g] = _mm256_add_ps (_mm256_mul_ps (y[g], x[g]), _mm256_set1_ps (c));

        for (int g = 0; g < groups; ++g)
        {
            y[g] = _mm256_mul_ps (_mm256_mul_ps (y[g], x[g]), z[g]);
            y[g] = _mm256_add_ps (y[g], _mm256_mul_ps (e[g], _mm256_set1_ps (-2.12194440e-4f)));
            y[g] = _mm256_sub_ps (y[g], _mm256_mul_ps (z[g], _mm256_set1_ps (0.5f)));
            x[g] = _mm256_add_ps (x[g], y[g]);
            v[g] = _mm256_add_ps (x[g], _mm256_mul_ps (e[g], _mm256_set1_ps (0.693359375f)));
        }
    }

    template <int groups>
    LUMENARA_AVX2_TARGET inline void expEights (__m256 (&v)[groups]) noexcept
    {
        const auto one = _mm256_set1_ps (1.0f);
        __m256 x[groups], fx[groups], z[groups], y[groups];

        for (int g = 0; g < groups; ++g)
        {
            x[g] = _mm256_min_ps (_mm256_max_ps (v[g], _mm256_set1_ps (-87.0f)), _mm256_set1_ps (88.0f));

            fx[g] = _mm256_add_ps (_mm256_mul_ps (x[g], _mm256_set1_ps (1.44269504088896341f)), _mm256_set1_ps (0.5f));
            const auto truncated = _mm256_cvtepi32_ps (_mm256_cvttps_epi32 (fx[g]));
            fx[g] = _mm256_sub_ps (truncated, _mm256_and_ps (_mm256_cmp_ps (truncated, fx[g], _CMP_GT_OS), one));

            x[g] = _mm256_sub_ps (x[g], _mm256_mul_ps (fx[g], _mm256_set1_ps (0.693359375f)));
            x[g] = _mm256_sub_ps (x[g], _mm256_mul_ps (fx[g], _mm256_set1_ps (-2.12194440e-4f)));

            z[g] = _mm256_mul_ps (x[g], x[g]);
            y[g] = _mm256_set1_ps (1.9875691500e-4f);
        }

        for (const auto c : { 1.3981999507e-3f, 8.3334519073e-3f, 4.1665795894e-2f, 1.6666665459e-1f, 5.0000001201e-1f })
            for (int g = 0; g < groups; ++g)
                y[g] = _mm256_add_ps (_mm256_mul_ps (y[g], x[g]), _mm256_set1_ps (c));

        for (int g = 0; g < groups; ++g)
        {
            y[g] = _mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (y[g], z[g]), x[g]), one);

            const auto power = _mm256_slli_epi32 (_mm256_add_epi32 (_mm256_cvttps_epi32 (fx[g]), _mm256_set1_epi32 (0x7f)), 23);
            v[g] = _mm256_mul_ps (y[g], _mm256_castsi256_ps (power));
        }
    }

    /** The fast form of DecibelGainCurve::gains for groups of eight positions side by side. */
    template <int groups>
    LUMENARA_AVX2_TARGET inline void gainsOfEights (const float* in, float* to, __m256 lo, __m256 hi, __m256 span, __m256 power) noexcept
    {
        const auto zero = _mm256_setzero_ps();
        __m256 x[groups], v[groups];

        for (int g = 0; g < groups; ++g)
        {
            x[g] = _mm256_min_ps (_mm256_max_ps (_mm256_loadu_ps (in + 8 * g), zero), _mm256_set1_ps (1.0f));
            v[g] = x[g];
        }

        logEights (v);

        for (int g = 0; g < groups; ++g)
            v[g] = _mm256_mul_ps (v[g], power);

        expEights (v);

        for (int g = 0; g < groups; ++g)
        {
            const auto skewed = _mm256_and_ps (v[g], _mm256_cmp_ps (x[g], zero, _CMP_GT_OS));
            x[g] = _mm256_min_ps (_mm256_max_ps (_mm256_add_ps (lo, _mm256_mul_ps (span, skewed)), lo), hi);   // the level in dB
            v[g] = _mm256_mul_ps (x[g], _mm256_set1_ps (dbToExponent));
        }

        expEights (v);

        for (int g = 0; g < groups; ++g)
            _mm256_storeu_ps (to + 8 * g, _mm256_and_ps (v[g], _mm256_cmp_ps (x[g], _mm256_set1_ps (DecibelGainCurve::silentDb), _CMP_GT_OS)));
    }

    LUMENARA_AVX2_TARGET void gainsEight (const float* positions, float* out, int n, float start, float end,
                                          float inverseSkew) noexcept
    {
        const auto lo = _mm256_set1_ps (start), hi = _mm256_set1_ps (end), span = _mm256_set1_ps (end - start);
        const auto power = _mm256_set1_ps (inverseSkew);

        // A span's thirty-two frames as four chains side by side; shorter runs in fewer.
        int k = 0;
        for (; k + 32 <= n; k += 32)
            gainsOfEights<4> (positions + k, out + k, lo, hi, span, power);

        for (; k + 16 <= n; k += 16)
            gainsOfEights<2> (positions + k, out + k, lo, hi, span, power);

        for (; k + 8 <= n; k += 8)
            gainsOfEights<1> (positions + k, out + k, lo, hi, span, power);

        // The last few in the same form, so that a position's gain does not depend on where
        // in a run it falls.
        if (k < n)
        {
            float in[8] {}, to[8] {};
            std::copy (positions + k, positions + n, in);
            gainsOfEights<1> (in, to, lo, hi, span, power);
            std::copy (to, to + (n - k), out + k);
        }
    }
   #endif
}

void DecibelGainCurve::takeShape (const juce::NormalisableRange<float>& r) noexcept
{
    range = &r;
    start = r.start;
    end = r.end;
    interval = r.interval;
    skew = r.skew;
    symmetricSkew = r.symmetricSkew;
    inverseSkew = skew > 0.0f ? 1.0f / skew : 1.0f;
    heldPosition = std::numeric_limits<float>::quiet_NaN();

    fast = LUMENARA_GAIN_SSE2 && ! symmetricSkew && ! (interval > 0.0f) && skew > 0.0f && end > start
            && std::isfinite (start) && std::isfinite (end);

    // A range may convert through functions of its own, which it does not show: the fast form
    // is taken only where it gives the range's own levels.
    for (const auto x : { 0.0f, 0.01f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f })
    {
        if (! fast)
            break;

        const auto db = r.snapToLegalValue (r.convertFrom0to1 (x));
        const auto plain = start + (end - start) * (x > 0.0f ? std::exp (std::log (x) / skew) : 0.0f);
        fast = std::abs (db - plain) <= 1.0e-4f * (end - start);
    }
}

float DecibelGainCurve::exactGain (float position) const noexcept
{
    if (range == nullptr)
        return 0.0f;

    const auto db = range->snapToLegalValue (range->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, position)));
    return db <= silentDb ? 0.0f : std::pow (10.0f, db / 20.0f);
}

float DecibelGainCurve::heldGain (float position) noexcept
{
    // A range of the plain form converts by its shape alone, which follow() watches; another
    // may convert through functions of its own, so its gains are not remembered.
    if (! (fast && position == heldPosition))
    {
        heldValue = exactGain (position);
        heldPosition = fast ? position : std::numeric_limits<float>::quiet_NaN();
    }

    return heldValue;
}

void DecibelGainCurve::gains (const float* positions, float* out, int n) const noexcept
{
   #if LUMENARA_HAS_AVX2_FORMS
    if (fast && VectorUnits::useAvx2())
    {
        gainsEight (positions, out, n, start, end, inverseSkew);
        return;
    }
   #endif

   #if LUMENARA_GAIN_SSE2
    if (fast)
    {
        const auto zero = _mm_setzero_ps();
        const auto lo = _mm_set1_ps (start), hi = _mm_set1_ps (end), span = _mm_set1_ps (end - start);
        const auto power = _mm_set1_ps (inverseSkew);

        auto four = [&] (const float* in, float* to) noexcept
        {
            const auto x = _mm_min_ps (_mm_max_ps (_mm_loadu_ps (in), zero), _mm_set1_ps (1.0f));

            // x^(1 / skew), and 0 for 0 (whose logarithm the polynomial does not reach).
            const auto skewed = _mm_and_ps (expFour (_mm_mul_ps (logFour (x), power)), _mm_cmpgt_ps (x, zero));
            const auto db = _mm_min_ps (_mm_max_ps (_mm_add_ps (lo, _mm_mul_ps (span, skewed)), lo), hi);
            const auto gain = expFour (_mm_mul_ps (db, _mm_set1_ps (dbToExponent)));
            _mm_storeu_ps (to, _mm_and_ps (gain, _mm_cmpgt_ps (db, _mm_set1_ps (silentDb))));
        };

        int k = 0;
        for (; k + 4 <= n; k += 4)
            four (positions + k, out + k);

        // The last few in the same form, so that a position's gain does not depend on where
        // in a run it falls.
        if (k < n)
        {
            float in[4] {}, to[4] {};
            std::copy (positions + k, positions + n, in);
            four (in, to);
            std::copy (to, to + (n - k), out + k);
        }

        return;
    }
   #endif

    for (int k = 0; k < n; ++k)
        out[k] = exactGain (positions[k]);
}

#undef LUMENARA_GAIN_SSE2

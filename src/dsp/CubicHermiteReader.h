#pragma once

#include "CubicHermite.h"

#include <cstdint>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define LUMENARA_CUBIC_READER_SSE2 1
#else
 #define LUMENARA_CUBIC_READER_SSE2 0
#endif

/** Reads a two-channel source by cubicHermite at many fractional positions at once: the read
    at position q is the interpolation between frames floor(x) and floor(x) + 1 of the source,
    with x = (origin + q) x scale - shift, times gain.

    Frames are floats or 16-bit integers (converted exactly, so that any scaling of them can be
    folded into the gain). Every frame the reads touch, from floor(x) - 1 to floor(x) + 2, must
    lie inside the source, and every x must be at least 1: the caller checks the bounds once
    for the whole run, and nothing here checks them again.

    With SSE2 four reads go together, each frame quadruple loaded whole and turned on its side,
    in the same operations in the same order as cubicHermite: the values are the ones the plain
    loop gives, bit for bit. Stateless and allocation-free; safe on the audio thread. */
struct CubicHermiteReader
{
    template <typename Frame>
    static void read (const double* at, int count, double origin, double scale, double shift, const Frame* l, const Frame* r,
                      float gain, float* left, float* right) noexcept
    {
        int j = 0;

       #if LUMENARA_CUBIC_READER_SSE2
        const auto originV = _mm_set1_pd (origin);
        const auto scaleV = _mm_set1_pd (scale);
        const auto shiftV = _mm_set1_pd (shift);
        const auto gainV = _mm_set1_ps (gain);

        for (; j + 4 <= count; j += 4)
        {
            const auto x01 = _mm_sub_pd (_mm_mul_pd (_mm_add_pd (originV, _mm_loadu_pd (at + j)), scaleV), shiftV);
            const auto x23 = _mm_sub_pd (_mm_mul_pd (_mm_add_pd (originV, _mm_loadu_pd (at + j + 2)), scaleV), shiftV);
            const auto i01 = _mm_cvttpd_epi32 (x01);
            const auto i23 = _mm_cvttpd_epi32 (x23);
            const auto t = _mm_movelh_ps (_mm_cvtpd_ps (_mm_sub_pd (x01, _mm_cvtepi32_pd (i01))),
                                          _mm_cvtpd_ps (_mm_sub_pd (x23, _mm_cvtepi32_pd (i23))));

            const int index[4] = { _mm_cvtsi128_si32 (i01), _mm_cvtsi128_si32 (_mm_shuffle_epi32 (i01, 1)),
                                   _mm_cvtsi128_si32 (i23), _mm_cvtsi128_si32 (_mm_shuffle_epi32 (i23, 1)) };

            _mm_storeu_ps (left + j, _mm_mul_ps (gainV, interpolate4 (l, index, t)));
            _mm_storeu_ps (right + j, _mm_mul_ps (gainV, interpolate4 (r, index, t)));
        }
       #endif

        for (; j < count; ++j)
        {
            const auto x = (origin + at[j]) * scale - shift;
            const auto i1 = (int) x;
            const auto t = (float) (x - (double) i1);
            left[j] = gain * cubicHermite ((float) l[i1 - 1], (float) l[i1], (float) l[i1 + 1], (float) l[i1 + 2], t);
            right[j] = gain * cubicHermite ((float) r[i1 - 1], (float) r[i1], (float) r[i1 + 1], (float) r[i1 + 2], t);
        }
    }

private:
   #if LUMENARA_CUBIC_READER_SSE2
    static __m128 loadFour (const float* p) noexcept           { return _mm_loadu_ps (p); }

    static __m128 loadFour (const std::int16_t* p) noexcept
    {
        const auto v = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p));
        return _mm_cvtepi32_ps (_mm_srai_epi32 (_mm_unpacklo_epi16 (v, v), 16));
    }

    /** The four reads of one channel: the frames around each index, turned so that each
        register holds one of the four points of every read. */
    template <typename Frame>
    static __m128 interpolate4 (const Frame* frames, const int (&index)[4], __m128 t) noexcept
    {
        auto y0 = loadFour (frames + index[0] - 1);
        auto y1 = loadFour (frames + index[1] - 1);
        auto y2 = loadFour (frames + index[2] - 1);
        auto y3 = loadFour (frames + index[3] - 1);
        _MM_TRANSPOSE4_PS (y0, y1, y2, y3);

        // As cubicHermite, operation for operation.
        const auto half = _mm_set1_ps (0.5f);
        const auto c1 = _mm_mul_ps (half, _mm_sub_ps (y2, y0));
        const auto c2 = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (y0, _mm_mul_ps (_mm_set1_ps (2.5f), y1)),
                                                _mm_mul_ps (_mm_set1_ps (2.0f), y2)),
                                    _mm_mul_ps (half, y3));
        const auto c3 = _mm_add_ps (_mm_mul_ps (half, _mm_sub_ps (y3, y0)),
                                    _mm_mul_ps (_mm_set1_ps (1.5f), _mm_sub_ps (y1, y2)));
        return _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (c3, t), c2), t), c1), t), y1);
    }
   #endif
};

#undef LUMENARA_CUBIC_READER_SSE2

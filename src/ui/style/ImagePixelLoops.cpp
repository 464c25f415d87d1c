#include "ImagePixelLoops.h"

#include "PixelRowBlend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define LUMENARA_IMAGE_PIXEL_LOOPS_SSE2 1
 #if defined (__GNUC__) && (defined (__x86_64__) || defined (__i386__))
  #include <immintrin.h>
  #define LUMENARA_IMAGE_PIXEL_LOOPS_AVX2 1
 #endif
#endif

namespace ImagePixelLoopsDetail
{
    using Lanes = juce::uint64;

    // A premultiplied ARGB pixel as a native 32-bit word (A in the top byte) spread into four
    // 16-bit lanes (0x00AA00GG00RR00BB), so one multiplication scales all four channels.
    static_assert (juce::PixelARGB::indexA == 3 && juce::PixelARGB::indexB == 0, "ARGB words with alpha in the top byte");

    constexpr Lanes laneMask = 0x00ff00ff00ff00ffull;
    constexpr Lanes laneOverflow = 0xff00ff00ff00ff00ull;

    inline Lanes spread (juce::uint32 p) noexcept
    {
        return (Lanes) (p & 0x00ff00ffu) | ((Lanes) (p & 0xff00ff00u) << 24);
    }

    inline juce::uint32 pack (Lanes v) noexcept
    {
        return (juce::uint32) (v & 0x00ff00ffu) | (juce::uint32) ((v >> 24) & 0xff00ff00u);
    }

    // For the bilinear sample each weighted sum needs 24 bits: two 32-bit lanes at a time,
    // blue and green, then red and alpha, which shifted by 16 bits fall into their places
    // among the four lanes.
    inline juce::uint64 lowPair (juce::uint32 p) noexcept  { return (p & 0xffu) | ((juce::uint64) ((p >> 8) & 0xffu) << 32); }
    inline juce::uint64 highPair (juce::uint32 p) noexcept { return ((p >> 16) & 0xffu) | ((juce::uint64) (p >> 24) << 32); }

    /** The four pixels weighted by their share of the sample point (fx, fy in 256ths), rounded
        once as the renderer's bilinear fill does. */
    inline Lanes bilinear (juce::uint32 p00, juce::uint32 p01, juce::uint32 p10, juce::uint32 p11,
                           juce::uint32 fx, juce::uint32 fy) noexcept
    {
        const juce::uint64 w00 = (256u - fx) * (256u - fy), w01 = fx * (256u - fy), w10 = (256u - fx) * fy, w11 = fx * fy;
        constexpr juce::uint64 half = 0x0000800000008000ull, pairMask = 0x000000ff000000ffull;
        const auto low = (lowPair (p00) * w00 + lowPair (p01) * w01 + lowPair (p10) * w10 + lowPair (p11) * w11 + half) >> 16;
        const auto high = (highPair (p00) * w00 + highPair (p01) * w01 + highPair (p10) * w10 + highPair (p11) * w11 + half) >> 16;
        return (low & pairMask) | ((high & pairMask) << 16);
    }

    /** Every lane times f / 256, rounded down as the renderer does; f in 0...256. */
    inline Lanes scale (Lanes v, juce::uint32 f) noexcept
    {
        return ((v * f) >> 8) & laneMask;
    }

    inline juce::PixelARGB toPixel (juce::uint32 word) noexcept
    {
        return { (juce::uint8) (word >> 24), (juce::uint8) (word >> 16), (juce::uint8) (word >> 8), (juce::uint8) word };
    }

    inline juce::uint32 alphaOf (Lanes v) noexcept
    {
        return (juce::uint32) (v >> 48);
    }

    /** A picture read as ARGB words, transparent outside its bounds. */
    struct Source
    {
        const juce::uint8* data;
        int lineStride, width, height;

        juce::uint32 at (int x, int y) const noexcept
        {
            if (! juce::isPositiveAndBelow (x, width) || ! juce::isPositiveAndBelow (y, height))
                return 0;
            return *reinterpret_cast<const juce::uint32*> (data + y * lineStride + x * 4);
        }

        /** The bilinear sample at 16.16 fixed-point pixel coordinates (pixel centres at whole
            numbers), in lanes. */
        Lanes sample (int sx, int sy) const noexcept
        {
            const auto ix = sx >> 16, iy = sy >> 16;
            const auto fx = (juce::uint32) ((sx >> 8) & 255), fy = (juce::uint32) ((sy >> 8) & 255);
            juce::uint32 p00, p01, p10, p11;

            if (ix >= 0 && iy >= 0 && ix < width - 1 && iy < height - 1)
            {
                const auto* row = reinterpret_cast<const juce::uint32*> (data + iy * lineStride) + ix;
                const auto* next = reinterpret_cast<const juce::uint32*> (data + (iy + 1) * lineStride) + ix;
                p00 = row[0], p01 = row[1], p10 = next[0], p11 = next[1];
            }
            else
            {
                p00 = at (ix, iy), p01 = at (ix + 1, iy), p10 = at (ix, iy + 1), p11 = at (ix + 1, iy + 1);
            }

            if ((p00 | p01 | p10 | p11) == 0)
                return 0;

            // Weights that add up to one leave a pixel among its equals as it is.
            if (p00 == p01 && p00 == p10 && p00 == p11)
                return spread (p00);

            return bilinear (p00, p01, p10, p11, fx, fy);
        }
    };

    inline int toFixed (double v) noexcept
    {
        return (int) std::floor (v * 65536.0 + 0.5);
    }

    // The factors as the renderer takes them (Image::multiplyAllAlphas and an image drawn at
    // an opacity): a loop that feeds on itself keeps the renderer's light only if it rounds
    // the same way.
    inline juce::uint32 fadeOf (float fade) noexcept
    {
        return fade <= 0.0f ? 0u : (juce::uint32) (juce::jmin (fade, 1.0f) * 255.0f) + 1u;
    }

    inline juce::uint32 opacityOf (float opacity) noexcept
    {
        return opacity >= 1.0f ? 256u : (juce::uint32) (juce::jmax (opacity, 0.0f) * 255.0f);
    }

    /** Premultiplied "over", with what shows through first faded to fade256 / 256. */
    inline Lanes overFaded (Lanes over, juce::uint32 under, juce::uint32 fade256) noexcept
    {
        const auto faded = ((spread (under) * fade256) >> 8) & laneMask;
        auto result = over + (((faded * (256u - alphaOf (over))) >> 8) & laneMask);

        // Only a picture with a colour above its alpha (not premultiplied) gets here.
        if ((result & laneOverflow) != 0)
            for (int lane = 0; lane < 64; lane += 16)
                if (((result >> lane) & 0xffff) > 255)
                    result = (result & ~((Lanes) 0xffff << lane)) | ((Lanes) 255 << lane);

        return result;
    }

    /** The largest coordinate the fixed-point steps take: beyond it the source is transparent
        anyway. */
    constexpr double coordinateLimit = 16384.0;

    /** One target pixel of the pass: the sample at (sx, sy) at opacity256 over the pixel faded
        to fade256. */
    inline void blendPixel (juce::uint32& pixel, const Source& picture, int sx, int sy, juce::uint32 opacity256, juce::uint32 fade256) noexcept
    {
        const auto overlay = opacity256 > 0 ? scale (picture.sample (sx, sy), opacity256) : Lanes { 0 };
        if ((overlay | pixel) != 0)
            pixel = pack (overFaded (overlay, pixel, fade256));
    }

    /** fadeUnderTransformed reading the source's pixel under each target pixel's corner, as
        the renderer's low quality does: positions in 16.16 fixed point, stepped along each row. */
    inline void fadeUnderNearest (const juce::Image::BitmapData& out, const juce::Image::BitmapData& in,
                                  const juce::AffineTransform& inverse, juce::uint32 opacity256, juce::uint32 fade256) noexcept
    {
        const auto stepX = juce::roundToInt (inverse.mat00 * 65536.0f), stepY = juce::roundToInt (inverse.mat10 * 65536.0f);
        const auto limitX = (juce::int64) in.width << 16, limitY = (juce::int64) in.height << 16;

        for (int y = 0; y < out.height; ++y)
        {
            auto* pixel = reinterpret_cast<juce::uint32*> (out.getLinePointer (y));
            const auto start = juce::Point<float> (0.0f, (float) y).transformedBy (inverse);
            auto sx = (juce::int64) std::floor (start.x * 65536.0f), sy = (juce::int64) std::floor (start.y * 65536.0f);

            for (int x = 0; x < out.width; ++x, ++pixel, sx += stepX, sy += stepY)
            {
                const auto inside = opacity256 > 0 && sx >= 0 && sy >= 0 && sx < limitX && sy < limitY;
                const auto overlay = inside ? scale (spread (reinterpret_cast<const juce::uint32*> (in.getLinePointer ((int) (sy >> 16)))[sx >> 16]), opacity256)
                                            : Lanes { 0 };
                if ((overlay | *pixel) != 0)
                    *pixel = pack (overFaded (overlay, *pixel, fade256));
            }
        }
    }

   #if LUMENARA_IMAGE_PIXEL_LOOPS_SSE2
    /** The same arithmetic as bilinear, scale and overFaded, for two pixels whose four source
        pixels all lie inside the picture: the horizontal weighting in 16-bit pairs, the
        vertical one in floats (every sum is an integer below 2^24, so exact). */
    struct PairBlender
    {
        PairBlender (juce::uint32 opacity256, juce::uint32 fade256) noexcept
            : opacity (_mm_set1_epi16 ((short) opacity256)), fade (_mm_set1_epi16 ((short) fade256))
        {
        }

        __m128i sample (juce::uint64 row, juce::uint64 next, juce::uint32 fx, juce::uint32 fy) const noexcept
        {
            const auto top = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (&row)), zero);
            const auto bottom = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (&next)), zero);

            // Each channel of the left pixel next to the same channel of the right one.
            const auto weights = _mm_set1_epi32 ((int) ((fx << 16) | (256u - fx)));
            const auto upper = _mm_madd_epi16 (_mm_unpacklo_epi16 (top, _mm_srli_si128 (top, 8)), weights);
            const auto lower = _mm_madd_epi16 (_mm_unpacklo_epi16 (bottom, _mm_srli_si128 (bottom, 8)), weights);

            const auto sum = _mm_add_ps (_mm_add_ps (_mm_mul_ps (_mm_cvtepi32_ps (upper), _mm_set1_ps ((float) (256u - fy))),
                                                     _mm_mul_ps (_mm_cvtepi32_ps (lower), _mm_set1_ps ((float) fy))),
                                         _mm_set1_ps (32768.0f));
            return _mm_cvttps_epi32 (_mm_mul_ps (sum, _mm_set1_ps (1.0f / 65536.0f)));
        }

        void blend (juce::uint32* pixels, __m128i first, __m128i second) const noexcept
        {
            const auto over = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_packs_epi32 (first, second), opacity), 8);
            const auto overAlpha = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (over, 0xff), 0xff);
            auto under = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (pixels)), zero);
            under = _mm_srli_epi16 (_mm_mullo_epi16 (under, fade), 8);
            under = _mm_srli_epi16 (_mm_mullo_epi16 (under, _mm_sub_epi16 (_mm_set1_epi16 (256), overAlpha)), 8);
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (pixels), _mm_packus_epi16 (_mm_add_epi16 (over, under), zero));
        }

        const __m128i zero = _mm_setzero_si128();
        const __m128i opacity, fade;
    };
   #endif

   #if LUMENARA_IMAGE_PIXEL_LOOPS_AVX2
    /** Whether the processor runs AVX2 code (asked once). */
    inline bool hasAVX2() noexcept
    {
        static const bool supported = __builtin_cpu_supports ("avx2") != 0;
        return supported;
    }

    /** A stretch of a row whose samples all lie inside the picture, for the four-pixel loop. */
    struct InsideRun
    {
        const juce::uint8* data;
        int lineStride;
        juce::uint32* pixels;
        int count, sx, sy, stepX, stepY;
        juce::uint32 opacity256, fade256;
    };

    /** The bilinear samples i and i + 1 of a group of four (their pixel pairs from the upper
        and lower source rows), in the low and high 128-bit lanes as four 32-bit channels each;
        wy holds each sample's vertical weight (in 256ths) in all its 16-bit lanes, wx its
        horizontal pair (256 - fx, fx). */
    __attribute__ ((target ("avx2"))) inline __m256i sampleTwo (const long long* top, const long long* bottom, int i,
                                                                 __m256i wy, __m256i wx) noexcept
    {
        const auto t = _mm256_cvtepu8_epi16 (_mm_set_epi64x (top[i + 1], top[i]));
        const auto b = _mm256_cvtepu8_epi16 (_mm_set_epi64x (bottom[i + 1], bottom[i]));
        const auto column = _mm256_add_epi16 (_mm256_mullo_epi16 (t, _mm256_sub_epi16 (_mm256_set1_epi16 (256), wy)),
                                              _mm256_mullo_epi16 (b, wy));

        // Within each 128-bit lane, [b0 g0 r0 a0 b1 g1 r1 a1] to [b0 b1 g0 g1 r0 r1 a0 a1].
        const auto pairUp = _mm256_setr_epi8 (0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15,
                                              0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
        const auto paired = _mm256_shuffle_epi8 (column, pairUp);
        const auto high = _mm256_madd_epi16 (_mm256_srli_epi16 (paired, 8), wx);
        const auto low = _mm256_madd_epi16 (_mm256_and_si256 (paired, _mm256_set1_epi16 (0xff)), wx);
        return _mm256_srli_epi32 (_mm256_add_epi32 (_mm256_add_epi32 (_mm256_slli_epi32 (high, 8), low), _mm256_set1_epi32 (0x8000)), 16);
    }

    /** The pass over count pixels (a multiple of four) of an inside run, four at a time with
        the arithmetic of bilinear, scale and overFaded: each sample weighted vertically in
        16-bit lanes (every sum below 2^16), then horizontally split into its high and low
        bytes, whose weighted sums madd forms exactly in 32-bit lanes. The four positions are
        stepped together in 32-bit lanes, as the row loop steps one. */
    __attribute__ ((target ("avx2"))) inline void blendInsideRun (const InsideRun& run) noexcept
    {
        const auto zero = _mm256_setzero_si256();
        const auto full = _mm256_set1_epi16 (256);
        const auto opacity = _mm256_set1_epi16 ((short) run.opacity256);
        const auto fade = _mm256_set1_epi16 ((short) run.fade256);
        const auto load = [] (const juce::uint8* p) { long long v; std::memcpy (&v, p, sizeof (v)); return v; };

        const auto lanes = _mm_setr_epi32 (0, 1, 2, 3);
        auto sx = _mm_add_epi32 (_mm_set1_epi32 (run.sx), _mm_mullo_epi32 (lanes, _mm_set1_epi32 (run.stepX)));
        auto sy = _mm_add_epi32 (_mm_set1_epi32 (run.sy), _mm_mullo_epi32 (lanes, _mm_set1_epi32 (run.stepY)));
        const auto stepX = _mm_set1_epi32 (4 * run.stepX), stepY = _mm_set1_epi32 (4 * run.stepY);
        const auto stride = _mm_set1_epi32 (run.lineStride);
        const auto byteMask = _mm_set1_epi32 (255);
        const auto firstTwo = _mm256_setr_epi32 (0, 0, 0, 0, 1, 1, 1, 1), lastTwo = _mm256_setr_epi32 (2, 2, 2, 2, 3, 3, 3, 3);
        auto* pixel = run.pixels;

        for (int k = 0; k < run.count; k += 4, pixel += 4, sx = _mm_add_epi32 (sx, stepX), sy = _mm_add_epi32 (sy, stepY))
        {
            alignas (16) int offsets[4];
            _mm_store_si128 (reinterpret_cast<__m128i*> (offsets),
                             _mm_add_epi32 (_mm_mullo_epi32 (_mm_srai_epi32 (sy, 16), stride), _mm_slli_epi32 (_mm_srai_epi32 (sx, 16), 2)));

            long long top[4], bottom[4];
            for (int i = 0; i < 4; ++i)
            {
                top[i] = load (run.data + offsets[i]);
                bottom[i] = load (run.data + offsets[i] + run.lineStride);
            }

            // Over an empty stretch of the source the pass only fades what is there.
            if ((top[0] | top[1] | top[2] | top[3] | bottom[0] | bottom[1] | bottom[2] | bottom[3]) == 0)
            {
                for (int i = 0; i < 4; ++i)
                    if (pixel[i] != 0)
                        pixel[i] = pack (overFaded (0, pixel[i], run.fade256));
                continue;
            }

            // The weights of the four samples, each spread over the lanes of its sample.
            const auto fx = _mm_and_si128 (_mm_srai_epi32 (sx, 8), byteMask);
            const auto fy = _mm_and_si128 (_mm_srai_epi32 (sy, 8), byteMask);
            const auto wy = _mm256_castsi128_si256 (_mm_or_si128 (fy, _mm_slli_epi32 (fy, 16)));
            const auto wx = _mm256_castsi128_si256 (_mm_or_si128 (_mm_slli_epi32 (fx, 16), _mm_sub_epi32 (_mm_set1_epi32 (256), fx)));

            // Samples 0 and 1 in the first register, 2 and 3 in the second: packed they lie
            // [0 2 | 1 3], which the target pixels are brought into line with.
            const auto samples = _mm256_packus_epi32 (
                sampleTwo (top, bottom, 0, _mm256_permutevar8x32_epi32 (wy, firstTwo), _mm256_permutevar8x32_epi32 (wx, firstTwo)),
                sampleTwo (top, bottom, 2, _mm256_permutevar8x32_epi32 (wy, lastTwo), _mm256_permutevar8x32_epi32 (wx, lastTwo)));
            const auto over = _mm256_srli_epi16 (_mm256_mullo_epi16 (samples, opacity), 8);
            const auto overAlpha = _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (over, 0xff), 0xff);

            const auto target = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (pixel));
            auto under = _mm256_permute4x64_epi64 (_mm256_cvtepu8_epi16 (target), 0xd8);
            under = _mm256_srli_epi16 (_mm256_mullo_epi16 (under, fade), 8);
            under = _mm256_srli_epi16 (_mm256_mullo_epi16 (under, _mm256_sub_epi16 (full, overAlpha)), 8);

            const auto result = _mm256_permute4x64_epi64 (_mm256_add_epi16 (over, under), 0xd8);
            const auto bytes = _mm256_permute4x64_epi64 (_mm256_packus_epi16 (result, zero), 0x08);
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (pixel), _mm256_castsi256_si128 (bytes));
        }
    }
   #endif
}

void ImagePixelLoops::multiplyAllAlphas (juce::Image& image, float amount) noexcept
{
    jassert (image.isARGB());

    // PixelARGB::multiplyAlpha's rounding (255 leaves a pixel as it is) applied to each of a
    // premultiplied pixel's four bytes alike, which the compiler turns into 16-bit vector lanes.
    const auto m = (juce::uint16) ((int) (juce::jlimit (0.0f, 1.0f, amount) * 255.0f) + 1);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const auto rowBytes = data.width * data.pixelStride;

    for (int y = 0; y < data.height; ++y)
    {
        auto* bytes = data.getLinePointer (y);
        for (int i = 0; i < rowBytes; ++i)
            bytes[i] = (juce::uint8) ((juce::uint16) (bytes[i] * m) >> 8);
    }
}

namespace ImagePixelLoopsDetail
{
    /** The smooth pass of fadeUnderTransformed, a stretch of a row at a time: any stretch
        gives the pixels the whole row would (their sample positions are stepped in whole
        fixed-point units from the row's first pixel). */
    class SmoothPass
    {
    public:
        SmoothPass (const juce::Image::BitmapData& target, const juce::Image::BitmapData& sourceData,
                    const juce::AffineTransform& inverseTransform, juce::uint32 opacity, juce::uint32 fade) noexcept
            : out (target), in (sourceData), picture { in.data, in.lineStride, in.width, in.height },
              inverse (inverseTransform), stepX (toFixed (inverse.mat00)), stepY (toFixed (inverse.mat10)),
              opacity256 (opacity), fade256 (fade)
        {
        }

        /** Where the row's first pixel samples the source (16.16, pixel centres at whole
            numbers), and whether the row samples it at all. */
        struct RowStart { int sx, sy; bool sampled; };

        RowStart rowStart (int y) const noexcept
        {
            // The first pixel's centre in the source, moved so that source pixel centres fall
            // on whole numbers; the row steps along from there.
            const auto cy = (double) y + 0.5;
            const auto x0 = inverse.mat00 * 0.5 + inverse.mat01 * cy + inverse.mat02 - 0.5;
            const auto y0 = inverse.mat10 * 0.5 + inverse.mat11 * cy + inverse.mat12 - 0.5;
            const auto x1 = x0 + inverse.mat00 * out.width, y1 = y0 + inverse.mat10 * out.width;
            const auto sampled = opacity256 > 0
                                 && juce::jmax (std::abs (x0), std::abs (y0), std::abs (x1), std::abs (y1)) < coordinateLimit;
            return { sampled ? toFixed (x0) : 0, sampled ? toFixed (y0) : 0, sampled };
        }

        int getStepX() const noexcept { return stepX; }

        /** For a transform that neither turns nor shears, where every row's first pixel
            samples the source across (16.16, as rowStart); nothing when no row samples it. */
        std::optional<int> columnStart() const noexcept
        {
            jassert (inverse.mat01 == 0.0f);
            const auto x0 = inverse.mat00 * 0.5 + inverse.mat02 - 0.5, x1 = x0 + inverse.mat00 * out.width;
            if (opacity256 == 0 || juce::jmax (std::abs (x0), std::abs (x1)) >= coordinateLimit)
                return {};
            return toFixed (x0);
        }

        /** Pixels begin...end - 1 of row y. */
        void row (int y, int begin, int end) const noexcept
        {
            const auto start = rowStart (y);
            auto* pixel = reinterpret_cast<juce::uint32*> (out.getLinePointer (y)) + begin;
            auto sx = start.sx + begin * stepX, sy = start.sy + begin * stepY;
            const auto rowOpacity = start.sampled ? opacity256 : 0u;
            int x = begin;

           #if LUMENARA_IMAGE_PIXEL_LOOPS_SSE2
            if (start.sampled)
            {
                // The samples whose four source pixels all lie inside the picture form one run
                // along the row (the row is a straight line, the picture convex): the pixels
                // before and after it take the checked path, the run a tight one.
                const auto inside = [this, sx, sy, begin] (int k)
                {
                    const auto ix = (sx + (k - begin) * stepX) >> 16, iy = (sy + (k - begin) * stepY) >> 16;
                    return (unsigned) ix < (unsigned) (picture.width - 1) && (unsigned) iy < (unsigned) (picture.height - 1);
                };

                auto runStart = begin, runEnd = end;
                while (runStart < runEnd && ! inside (runStart))
                    ++runStart;
                while (runEnd > runStart && ! inside (runEnd - 1))
                    --runEnd;

                for (; x < runStart; ++x, ++pixel, sx += stepX, sy += stepY)
                    blendPixel (*pixel, picture, sx, sy, rowOpacity, fade256);

               #if LUMENARA_IMAGE_PIXEL_LOOPS_AVX2
                if (hasAVX2())
                {
                    const auto count = (runEnd - x) & ~3;
                    blendInsideRun ({ in.data, in.lineStride, pixel, count, sx, sy, stepX, stepY, opacity256, fade256 });
                    sx += count * stepX;
                    sy += count * stepY;
                    x += count;
                    pixel += count;
                }
               #endif

                const PairBlender pair (opacity256, fade256);
                const auto load = [] (const juce::uint8* p) { juce::uint64 v; std::memcpy (&v, p, sizeof (v)); return v; };

                for (; x + 1 < runEnd; x += 2, pixel += 2, sx += 2 * stepX, sy += 2 * stepY)
                {
                    const auto* a0 = in.data + (sy >> 16) * in.lineStride + (sx >> 16) * 4;
                    const auto* b0 = in.data + ((sy + stepY) >> 16) * in.lineStride + ((sx + stepX) >> 16) * 4;
                    const auto a = load (a0), aNext = load (a0 + in.lineStride), b = load (b0), bNext = load (b0 + in.lineStride);

                    // Over an empty stretch of the source (most of a sparse trail) the pass only
                    // fades what is there.
                    if ((a | aNext | b | bNext) == 0)
                    {
                        for (int i = 0; i < 2; ++i)
                            if (pixel[i] != 0)
                                pixel[i] = pack (overFaded (0, pixel[i], fade256));
                        continue;
                    }

                    const auto first = pair.sample (a, aNext, (juce::uint32) ((sx >> 8) & 255), (juce::uint32) ((sy >> 8) & 255));
                    const auto second = pair.sample (b, bNext, (juce::uint32) (((sx + stepX) >> 8) & 255),
                                                     (juce::uint32) (((sy + stepY) >> 8) & 255));
                    pair.blend (pixel, first, second);
                }
            }
           #endif

            for (; x < end; ++x, ++pixel, sx += stepX, sy += stepY)
                blendPixel (*pixel, picture, sx, sy, rowOpacity, fade256);
        }

    private:
        const juce::Image::BitmapData& out;
        const juce::Image::BitmapData& in;
        const Source picture;
        const juce::AffineTransform inverse;
        const int stepX, stepY;
        const juce::uint32 opacity256, fade256;
    };
}

void ImagePixelLoops::fadeUnderTransformed (juce::Image& target, const juce::Image& source, const juce::AffineTransform& transform,
                                            float fade, float opacity, Resampling resampling) noexcept
{
    using namespace ImagePixelLoopsDetail;

    if (! target.isValid() || target.getFormat() != juce::Image::ARGB)
        return;

    jassert (target != source);
    jassert (! source.isValid() || source.getFormat() == juce::Image::ARGB);

    const auto fade256 = fadeOf (fade);
    auto opacity256 = opacityOf (opacity);
    if (! source.isValid() || source.getFormat() != juce::Image::ARGB || transform.isSingularity())
        opacity256 = 0;

    const juce::Image::BitmapData out (target, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData in (opacity256 > 0 ? source : target, juce::Image::BitmapData::readOnly);
    const auto inverse = transform.inverted();

    if (resampling == Resampling::nearest)
    {
        fadeUnderNearest (out, in, inverse, opacity256, fade256);
        return;
    }

    const SmoothPass pass (out, in, inverse, opacity256, fade256);
    for (int y = 0; y < out.height; ++y)
        pass.row (y, 0, out.width);
}

//==============================================================================
void ImagePixelLoops::RowOccupancy::setSize (int newWidth, int newHeight)
{
    width = juce::jmax (0, newWidth);
    groupWidth = 8 * juce::jmax (1, (width + 8 * 64 - 1) / (8 * 64));
    rows.assign ((size_t) juce::jmax (0, newHeight), 0);
}

void ImagePixelLoops::RowOccupancy::clear() noexcept
{
    std::fill (rows.begin(), rows.end(), juce::uint64 { 0 });
}

void ImagePixelLoops::RowOccupancy::markAll() noexcept
{
    std::fill (rows.begin(), rows.end(), groupsOf (0, width));
}

void ImagePixelLoops::RowOccupancy::mark (juce::Rectangle<int> area) noexcept
{
    area = area.getIntersection ({ width, getHeight() });
    if (area.isEmpty())
        return;

    const auto groups = groupsOf (area.getX(), area.getRight());
    for (auto y = area.getY(); y < area.getBottom(); ++y)
        rows[(size_t) y] |= groups;
}

juce::uint64 ImagePixelLoops::RowOccupancy::groupsOf (int begin, int end, int groupWidth) noexcept
{
    if (end <= begin)
        return 0;

    const auto first = begin / groupWidth, last = (end - 1) / groupWidth;
    const auto upTo = [] (int n) { return n >= 64 ? ~juce::uint64 { 0 } : (juce::uint64 { 1 } << n) - 1; };
    return upTo (last + 1) & ~upTo (first);
}

void ImagePixelLoops::RowOccupancy::markHeld (const juce::Image::BitmapData& pixels, int y, juce::uint64 groups) noexcept
{
    const auto* row = reinterpret_cast<const juce::uint32*> (pixels.getLinePointer (y));
    juce::uint64 held = 0;

    for (auto rest = groups; rest != 0; rest &= rest - 1)
    {
        const auto group = __builtin_ctzll (rest);
        const auto begin = group * groupWidth, end = juce::jmin (width, begin + groupWidth);
        juce::uint32 any = 0;
        for (auto x = begin; x < end; ++x)
            any |= row[x];
        if (any != 0)
            held |= juce::uint64 { 1 } << group;
    }

    rows[(size_t) y] = held;
}

void ImagePixelLoops::fadeUnderTransformed (juce::Image& target, RowOccupancy& targetHolds, const juce::Image& source,
                                            const RowOccupancy& sourceHolds, const juce::AffineTransform& transform,
                                            float fade, float opacity) noexcept
{
    using namespace ImagePixelLoopsDetail;

    const auto tracked = [] (const juce::Image& image, const RowOccupancy& holds)
    {
        return image.isValid() && image.getFormat() == juce::Image::ARGB
               && holds.getWidth() == image.getWidth() && holds.getHeight() == image.getHeight();
    };

    if (! tracked (target, targetHolds))
        return;

    // Only a move and a scale keep the rows of the source rows of the target; a turned or
    // sheared picture takes the whole pass.
    if (! tracked (source, sourceHolds) || transform.mat01 != 0.0f || transform.mat10 != 0.0f)
    {
        fadeUnderTransformed (target, source, transform, fade, opacity);
        targetHolds.markAll();
        return;
    }

    jassert (target != source);
    const auto fade256 = fadeOf (fade);
    auto opacity256 = opacityOf (opacity);
    if (transform.isSingularity())
        opacity256 = 0;

    const juce::Image::BitmapData out (target, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData in (opacity256 > 0 ? source : target, juce::Image::BitmapData::readOnly);
    const SmoothPass pass (out, in, transform.inverted(), opacity256, fade256);
    const auto groupWidth = targetHolds.getGroupWidth();
    const auto sourceGroupWidth = sourceHolds.getGroupWidth();

    // Along every row the same source columns feed the same target pixels: which target
    // groups each source group can reach (a sample reads its pixel and the next one).
    juce::uint64 reach[64] {};
    if (const auto first = pass.columnStart(); first.has_value())
    {
        for (int x = 0; x < out.width; ++x)
        {
            const auto column = (*first + x * pass.getStepX()) >> 16;
            for (const auto c : { column, column + 1 })
                if (juce::isPositiveAndBelow (c, in.width))
                    reach[c / sourceGroupWidth] |= juce::uint64 { 1 } << (x / groupWidth);
        }
    }

    for (int y = 0; y < out.height; ++y)
    {
        // What the row can hold: what the source rows it samples hold, moved across, and
        // what it held itself unless that is faded out entirely.
        juce::uint64 groups = fade256 > 0 ? targetHolds.row (y) : 0;
        if (const auto start = pass.rowStart (y); start.sampled)
        {
            const auto sourceRow = start.sy >> 16;
            juce::uint64 sampled = 0;
            for (const auto r : { sourceRow, sourceRow + 1 })
                if (juce::isPositiveAndBelow (r, in.height))
                    sampled |= sourceHolds.row (r);

            for (; sampled != 0; sampled &= sampled - 1)
                groups |= reach[__builtin_ctzll (sampled)];
        }

        // What the row held beyond that goes.
        auto* pixels = reinterpret_cast<juce::uint32*> (out.getLinePointer (y));
        for (auto stale = targetHolds.row (y) & ~groups; stale != 0; stale &= stale - 1)
        {
            const auto begin = __builtin_ctzll (stale) * groupWidth;
            std::fill (pixels + begin, pixels + juce::jmin (out.width, begin + groupWidth), 0u);
        }

        // Each stretch of neighbouring groups in one go.
        for (auto rest = groups; rest != 0;)
        {
            const auto first = __builtin_ctzll (rest);
            const auto shifted = rest >> first;
            const auto end = first + (~shifted == 0 ? 64 - first : __builtin_ctzll (~shifted));
            pass.row (y, first * groupWidth, juce::jmin (out.width, end * groupWidth));
            rest &= end >= 64 ? 0 : ~juce::uint64 { 0 } << end;
        }

        targetHolds.markHeld (out, y, groups);
    }
}

juce::PixelARGB ImagePixelLoops::overlayAt (const juce::Image& source, const juce::AffineTransform& transform,
                                            float opacity, int x, int y) noexcept
{
    using namespace ImagePixelLoopsDetail;

    if (! source.isValid() || source.getFormat() != juce::Image::ARGB || transform.isSingularity())
        return {};

    const auto p = juce::Point<double> ((double) x + 0.5, (double) y + 0.5).transformedBy (transform.inverted()) - juce::Point<double> (0.5, 0.5);
    if (std::abs (p.x) >= coordinateLimit || std::abs (p.y) >= coordinateLimit)
        return {};

    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    const Source picture { in.data, in.lineStride, in.width, in.height };
    return toPixel (pack (scale (picture.sample (toFixed (p.x), toFixed (p.y)), opacityOf (opacity))));
}

juce::PixelARGB ImagePixelLoops::over (juce::PixelARGB top, juce::PixelARGB under) noexcept
{
    using namespace ImagePixelLoopsDetail;

    return toPixel (pack (overFaded (spread (top.getNativeARGB()), under.getNativeARGB(), 256)));
}

void ImagePixelLoops::blendColumnsBelow (juce::Image& dest, const float* tops, const juce::PixelARGB* colours) noexcept
{
    using namespace ImagePixelLoopsDetail;
    jassert (dest.isARGB());

    const juce::Image::BitmapData out (dest, juce::Image::BitmapData::readWrite);
    if (out.width <= 0)
        return;

    // Nothing lies above the highest top; a run of columns that covers a whole row is laid
    // over it four pixels a step.
    const auto highest = *std::min_element (tops, tops + out.width);
    const void* colourData = colours;
    const auto* colourWords = static_cast<const juce::uint32*> (colourData);
    static_assert (sizeof (juce::PixelARGB) == sizeof (juce::uint32), "PixelARGB is one native word");

    for (auto y = juce::jmax (0, (int) highest); y < out.height; ++y)
    {
        auto* row = reinterpret_cast<juce::uint32*> (out.getLinePointer (y));
        const auto rowTop = (float) y, rowBottom = (float) (y + 1);

        for (int x = 0; x < out.width;)
        {
            const auto top = tops[x];
            if (top <= rowTop)
            {
                auto end = x + 1;
                while (end < out.width && tops[end] <= rowTop)
                    ++end;
                PixelRowBlend::over (row + x, colourWords + x, end - x);
                x = end;
                continue;
            }

            if (top < rowBottom)
                if (const auto cover = (juce::uint32) ((rowBottom - top) * 256.0f); cover > 0)
                    row[x] = pack (overFaded (scale (spread (colours[x].getNativeARGB()), cover), row[x], 256));
            ++x;
        }
    }
}

namespace ImagePixelLoopsDetail
{
    /** blendColumnSpans with the colour of column x given by colourAt (x). */
    template <typename ColourAt>
    void blendSpans (juce::Image& dest, const float* tops, const float* bottoms, ColourAt&& colourAt) noexcept
    {
        jassert (dest.isARGB());
        const juce::Image::BitmapData out (dest, juce::Image::BitmapData::readWrite);

        for (int x = 0; x < out.width; ++x)
        {
            const auto top = juce::jmax (0.0f, tops[x]), bottom = juce::jmin ((float) out.height, bottoms[x]);
            if (! (top < bottom))
                continue;

            const auto lanes = colourAt (x);
            const auto pixelAt = [&out, x] (int y) { return reinterpret_cast<juce::uint32*> (out.getPixelPointer (x, y)); };
            const auto blendPart = [&] (int y)
            {
                const auto covered = juce::jmin (bottom, (float) (y + 1)) - juce::jmax (top, (float) y);
                const auto cover = (juce::uint32) (covered * 256.0f);
                if (cover > 0u)
                    *pixelAt (y) = pack (overFaded (cover >= 256u ? lanes : scale (lanes, cover), *pixelAt (y), 256));
            };

            // The rows the span covers whole take the colour as it is; only the one or two at
            // its ends are blended in proportion.
            const auto first = (int) top, end = juce::jmin (out.height, (int) std::ceil (bottom));
            const auto wholeFrom = juce::jmin ((int) std::ceil (top), end), wholeTo = juce::jmax (wholeFrom, (int) bottom);

            for (auto y = first; y < wholeFrom; ++y)
                blendPart (y);

            if (wholeFrom < wholeTo)
            {
                auto* pixel = pixelAt (wholeFrom);
                for (auto y = wholeFrom; y < wholeTo; ++y, pixel = juce::addBytesToPointer (pixel, out.lineStride))
                    *pixel = pack (overFaded (lanes, *pixel, 256));
            }

            for (auto y = wholeTo; y < end; ++y)
                blendPart (y);
        }
    }
}

void ImagePixelLoops::blendColumnSpans (juce::Image& dest, const float* tops, const float* bottoms, juce::PixelARGB colour) noexcept
{
    using namespace ImagePixelLoopsDetail;
    const auto lanes = spread (colour.getNativeARGB());
    blendSpans (dest, tops, bottoms, [lanes] (int) noexcept { return lanes; });
}

void ImagePixelLoops::blendColumnSpans (juce::Image& dest, const float* tops, const float* bottoms, const juce::PixelARGB* colours) noexcept
{
    using namespace ImagePixelLoopsDetail;
    blendSpans (dest, tops, bottoms, [colours] (int x) noexcept { return spread (colours[x].getNativeARGB()); });
}

void ImagePixelLoops::blendRing (juce::Image& dest, juce::Point<float> centre, float radius, juce::PixelARGB fill,
                                 juce::PixelARGB outline, float thickness) noexcept
{
    using namespace ImagePixelLoopsDetail;
    jassert (dest.isARGB());

    const auto outer = radius + 0.5f * thickness, inner = radius - 0.5f * thickness;
    const auto area = juce::Rectangle<float> (2.0f * outer + 2.0f, 2.0f * outer + 2.0f).withCentre (centre)
                          .getSmallestIntegerContainer().getIntersection (dest.getBounds());
    if (area.isEmpty())
        return;

    const juce::Image::BitmapData out (dest, juce::Image::BitmapData::readWrite);
    const auto fillLanes = spread (fill.getNativeARGB()), outlineLanes = spread (outline.getNativeARGB());

    // The share of a pixel inside a circle, from its centre's distance: 1 within half a pixel
    // inside the edge, 0 beyond half a pixel outside.
    const auto inside = [] (float edge, float distance) noexcept { return juce::jlimit (0.0f, 1.0f, edge - distance + 0.5f); };

    for (auto y = area.getY(); y < area.getBottom(); ++y)
    {
        auto* row = reinterpret_cast<juce::uint32*> (out.getLinePointer (y));
        const auto dy = (float) y + 0.5f - centre.y;

        for (auto x = area.getX(); x < area.getRight(); ++x)
        {
            const auto dx = (float) x + 0.5f - centre.x;
            const auto distance = std::sqrt (dx * dx + dy * dy);
            if (distance >= outer + 0.5f)
                continue;

            const auto filled = (juce::uint32) (inside (radius, distance) * 256.0f);
            const auto ringed = (juce::uint32) ((inside (outer, distance) - inside (inner, distance)) * 256.0f);
            auto& pixel = row[x];
            if (filled > 0u)
                pixel = pack (overFaded (filled >= 256u ? fillLanes : scale (fillLanes, filled), pixel, 256));
            if (ringed > 0u)
                pixel = pack (overFaded (ringed >= 256u ? outlineLanes : scale (outlineLanes, ringed), pixel, 256));
        }
    }
}

void ImagePixelLoops::layRows (juce::Image& dest, const juce::Image& ground, std::initializer_list<const juce::Image*> layers,
                               juce::uint32* row) noexcept
{
    jassert (ground.isARGB() && ground.getWidth() >= dest.getWidth() && ground.getHeight() >= dest.getHeight());

    const juce::Image::BitmapData out (dest, juce::Image::BitmapData::writeOnly);
    const juce::Image::BitmapData under (ground, juce::Image::BitmapData::readOnly);
    std::optional<juce::Image::BitmapData> over[4];
    jassert (layers.size() <= std::size (over));

    auto numLayers = 0;
    for (auto* layer : layers)
    {
        jassert (layer->isARGB() && layer->getWidth() >= out.width && layer->getHeight() >= out.height);
        if (numLayers < (int) std::size (over))
            over[numLayers++].emplace (*layer, juce::Image::BitmapData::readOnly);
    }

    const auto rgb = dest.getFormat() == juce::Image::RGB;
    const auto bytes = (size_t) out.width * sizeof (juce::uint32);

    if (rgb)
    {
        // In one pass per row: the ground and the layers are read once and nothing is
        // written but the RGB row.
        const juce::uint32* layerRows[std::size (over)] {};
        for (int y = 0; y < out.height; ++y)
        {
            for (int k = 0; k < numLayers; ++k)
                layerRows[k] = reinterpret_cast<const juce::uint32*> (over[k]->getLinePointer (y));

            PixelRowBlend::layToRGB (reinterpret_cast<juce::PixelRGB*> (out.getLinePointer (y)),
                                     reinterpret_cast<const juce::uint32*> (under.getLinePointer (y)), layerRows, numLayers, row, out.width);
        }
        return;
    }

    for (int y = 0; y < out.height; ++y)
    {
        auto* target = rgb ? row : reinterpret_cast<juce::uint32*> (out.getLinePointer (y));
        std::memcpy (target, under.getLinePointer (y), bytes);

        for (int k = 0; k < numLayers; ++k)
            PixelRowBlend::over (target, reinterpret_cast<const juce::uint32*> (over[k]->getLinePointer (y)), out.width);

        if (rgb)
            PixelRowBlend::toRGB (reinterpret_cast<juce::PixelRGB*> (out.getLinePointer (y)), row, out.width);
    }
}

#undef LUMENARA_IMAGE_PIXEL_LOOPS_SSE2

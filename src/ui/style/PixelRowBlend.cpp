#include "PixelRowBlend.h"

#include "OpaqueRowLayers.h"

#include <cstring>

#if defined (__SSE2__)
 #include <emmintrin.h>
 #if defined (__GNUC__) && (defined (__x86_64__) || defined (__i386__)) && JUCE_LITTLE_ENDIAN && ! JUCE_MAC
  #include <immintrin.h>
  #define LUMENARA_PIXEL_ROW_BLEND_X86 1
 #endif
#endif

#if defined (__SSE2__)
namespace PixelRowBlendDetail
{
    /** Premultiplied pixels a over b, two of them, each channel widened to 16 bits. */
    inline __m128i mix (__m128i a16, __m128i b16) noexcept
    {
        auto alpha = _mm_shufflelo_epi16 (a16, _MM_SHUFFLE (3, 3, 3, 3));
        alpha = _mm_shufflehi_epi16 (alpha, _MM_SHUFFLE (3, 3, 3, 3));
        return _mm_add_epi16 (a16, _mm_srli_epi16 (_mm_mullo_epi16 (b16, _mm_sub_epi16 (_mm_set1_epi16 (256), alpha)), 8));
    }
}
#endif

#if LUMENARA_PIXEL_ROW_BLEND_X86
namespace PixelRowBlendDetail
{
    /** Whether the processor runs SSSE3 and AVX2 code (asked once). */
    inline bool hasSSSE3() noexcept
    {
        static const bool supported = __builtin_cpu_supports ("ssse3") != 0;
        return supported;
    }

    inline bool hasAVX2() noexcept
    {
        static const bool supported = __builtin_cpu_supports ("avx2") != 0;
        return supported;
    }

    /** mix for four pixels at a time, in the two halves of a 256-bit register. */
    __attribute__ ((target ("avx2"))) inline __m256i mixWide (__m256i a16, __m256i b16) noexcept
    {
        const auto alpha = _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (a16, _MM_SHUFFLE (3, 3, 3, 3)), _MM_SHUFFLE (3, 3, 3, 3));
        return _mm256_add_epi16 (a16, _mm256_srli_epi16 (_mm256_mullo_epi16 (b16, _mm256_sub_epi16 (_mm256_set1_epi16 (256), alpha)), 8));
    }

    /** Eight pixels of above over eight of below, with the arithmetic of mix (the unpacking
        and packing work within each 128-bit half, so the pixels keep their order). */
    __attribute__ ((target ("avx2"))) inline __m256i overEight (__m256i above, __m256i below) noexcept
    {
        const auto zero = _mm256_setzero_si256();
        const auto low = mixWide (_mm256_unpacklo_epi8 (above, zero), _mm256_unpacklo_epi8 (below, zero));
        const auto high = mixWide (_mm256_unpackhi_epi8 (above, zero), _mm256_unpackhi_epi8 (below, zero));
        return _mm256_packus_epi16 (low, high);
    }

    /** over's steps of eight pixels from x on; returns where they stopped. */
    __attribute__ ((target ("avx2"))) inline int overEightAtATime (juce::uint32* below, const juce::uint32* above, int x, int n) noexcept
    {
        for (; x + 8 <= n; x += 8)
        {
            const auto a = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (above + x));
            if (_mm256_testz_si256 (a, a))
                continue;   // eight clear pixels leave those below as they are

            const auto b = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (below + x));
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (below + x), overEight (a, b));
        }

        return x;
    }
}
#endif

void PixelRowBlend::over (juce::uint32* below, const juce::uint32* above, int n) noexcept
{
    int x = 0;
   #if LUMENARA_PIXEL_ROW_BLEND_X86
    if (PixelRowBlendDetail::hasAVX2())
        x = PixelRowBlendDetail::overEightAtATime (below, above, x, n);
   #endif

   #if defined (__SSE2__)
    using PixelRowBlendDetail::mix;
    const auto zero = _mm_setzero_si128();

    for (; x + 4 <= n; x += 4)
    {
        const auto a = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (above + x));
        if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (a, zero)) == 0xffff)
            continue;   // four clear pixels leave those below as they are

        const auto b = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (below + x));
        const auto low = mix (_mm_unpacklo_epi8 (a, zero), _mm_unpacklo_epi8 (b, zero));
        const auto high = mix (_mm_unpackhi_epi8 (a, zero), _mm_unpackhi_epi8 (b, zero));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (below + x), _mm_packus_epi16 (low, high));
    }
   #endif

    const auto clamp = [] (juce::uint32 v) noexcept { return (v | (0x01000100u - ((v >> 8) & 0x00ff00ffu))) & 0x00ff00ffu; };
    for (; x < n; ++x)
    {
        const auto keep = 0x100u - (above[x] >> 24);
        const auto rb = (above[x] & 0x00ff00ffu) + (((below[x] & 0x00ff00ffu) * keep >> 8) & 0x00ff00ffu);
        const auto ag = ((above[x] >> 8) & 0x00ff00ffu) + ((((below[x] >> 8) & 0x00ff00ffu) * keep >> 8) & 0x00ff00ffu);
        below[x] = clamp (rb) | (clamp (ag) << 8);
    }
}

namespace PixelRowBlendDetail
{
    static_assert (sizeof (juce::PixelRGB) == 3, "RGB pixels of three bytes");

    /** Four native ARGB words as the twelve bytes of four PixelRGBs, written as three words
        where a native word's three low bytes are the blue, green and red a PixelRGB holds in
        that order; returns false where they are not. */
    inline bool writeFourRGB (juce::uint8* bytes, const juce::uint32* source) noexcept
    {
       #if JUCE_LITTLE_ENDIAN && ! JUCE_MAC
        const auto p0 = (juce::uint64) (source[0] & 0xffffffu), p1 = (juce::uint64) (source[1] & 0xffffffu);
        const auto p2 = (juce::uint64) (source[2] & 0xffffffu), p3 = (juce::uint64) (source[3] & 0xffffffu);
        const auto low = p0 | (p1 << 24) | (p2 << 48);
        const auto high = (juce::uint32) ((p2 >> 16) | (p3 << 8));
        std::memcpy (bytes, &low, sizeof (low));
        std::memcpy (bytes + 8, &high, sizeof (high));
        return true;
       #else
        juce::ignoreUnused (bytes, source);
        return false;
       #endif
    }

    inline void writeRGB (juce::PixelRGB& dest, juce::uint32 source) noexcept
    {
        dest.setARGB (0xff, (juce::uint8) (source >> 16), (juce::uint8) (source >> 8), (juce::uint8) source);
    }
}

void PixelRowBlend::toRGB (juce::PixelRGB* dest, const juce::uint32* source, int n) noexcept
{
    using namespace PixelRowBlendDetail;
    int x = 0;
    for (; x + 4 <= n && writeFourRGB (reinterpret_cast<juce::uint8*> (dest + x), source + x); x += 4) {}

    for (; x < n; ++x)
        writeRGB (dest[x], source[x]);
}

#if LUMENARA_PIXEL_ROW_BLEND_X86
namespace PixelRowBlendDetail
{
    // layToRGB's packed steps: pixels laid in registers and their bytes of RGB picked out
    // with one shuffle. A step stores sixteen bytes per four pixels, so it runs only while
    // two more pixels follow (whose bytes the next step writes anew). Each returns where it
    // stopped.

    __attribute__ ((target ("avx2"))) inline int layEightAtATime (juce::uint8* dest, const juce::uint32* ground,
                                                                 const juce::uint32* const* layers, int numLayers, int x, int n) noexcept
    {
        const auto pickRGB = _mm256_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                               0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);

        for (; x + 10 <= n; x += 8)
        {
            auto laid = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (ground + x));

            for (int k = 0; k < numLayers; ++k)
            {
                const auto a = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (layers[k] + x));
                if (! _mm256_testz_si256 (a, a))
                    laid = overEight (a, laid);
            }

            const auto rgb = _mm256_shuffle_epi8 (laid, pickRGB);
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (dest + 3 * x), _mm256_castsi256_si128 (rgb));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (dest + 3 * x + 12), _mm256_extracti128_si256 (rgb, 1));
        }

        return x;
    }

    __attribute__ ((target ("ssse3"))) inline int layFourAtATime (juce::uint8* dest, const juce::uint32* ground,
                                                                  const juce::uint32* const* layers, int numLayers, int x, int n) noexcept
    {
        const auto zero = _mm_setzero_si128();
        const auto pickRGB = _mm_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);

        for (; x + 6 <= n; x += 4)
        {
            auto laid = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (ground + x));

            for (int k = 0; k < numLayers; ++k)
            {
                const auto a = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (layers[k] + x));
                if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (a, zero)) == 0xffff)
                    continue;   // four clear pixels leave those below as they are

                const auto low = mix (_mm_unpacklo_epi8 (a, zero), _mm_unpacklo_epi8 (laid, zero));
                const auto high = mix (_mm_unpackhi_epi8 (a, zero), _mm_unpackhi_epi8 (laid, zero));
                laid = _mm_packus_epi16 (low, high);
            }

            _mm_storeu_si128 (reinterpret_cast<__m128i*> (dest + 3 * x), _mm_shuffle_epi8 (laid, pickRGB));
        }

        return x;
    }
}
#endif

void PixelRowBlend::layToRGB (juce::PixelRGB* dest, const juce::uint32* ground, const juce::uint32* const* layers, int numLayers,
                              juce::uint32* row, int n) noexcept
{
    int x = 0;

   #if LUMENARA_PIXEL_ROW_BLEND_X86
    auto* bytes = reinterpret_cast<juce::uint8*> (dest);
    if (PixelRowBlendDetail::hasAVX2())
        x = PixelRowBlendDetail::layEightAtATime (bytes, ground, layers, numLayers, x, n);
    if (PixelRowBlendDetail::hasSSSE3())
        x = PixelRowBlendDetail::layFourAtATime (bytes, ground, layers, numLayers, x, n);
   #endif

    const auto rest = n - x;
    if (rest <= 0)
        return;

    std::memcpy (row, ground + x, (size_t) rest * sizeof (juce::uint32));
    for (int k = 0; k < numLayers; ++k)
        over (row, layers[k] + x, rest);
    toRGB (dest + x, row, rest);
}

void PixelRowBlend::layOverGround (juce::PixelRGB* dest, juce::uint32 ground, const juce::uint32* first,
                                  const juce::uint32* second, int n) noexcept
{
    OpaqueRowLayers::lay (dest, nullptr, ground, { first, second }, n);
}

#undef LUMENARA_PIXEL_ROW_BLEND_X86

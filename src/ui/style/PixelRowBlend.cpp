#include "PixelRowBlend.h"

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

void PixelRowBlend::over (juce::uint32* below, const juce::uint32* above, int n) noexcept
{
    int x = 0;
   #if defined (__SSE2__)
    const auto zero = _mm_setzero_si128();
    const auto full = _mm_set1_epi16 (256);
    const auto mix = [zero, full] (__m128i a16, __m128i b16) noexcept
    {
        auto alpha = _mm_shufflelo_epi16 (a16, _MM_SHUFFLE (3, 3, 3, 3));
        alpha = _mm_shufflehi_epi16 (alpha, _MM_SHUFFLE (3, 3, 3, 3));
        return _mm_add_epi16 (a16, _mm_srli_epi16 (_mm_mullo_epi16 (b16, _mm_sub_epi16 (full, alpha)), 8));
    };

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

void PixelRowBlend::toRGB (juce::PixelRGB* dest, const juce::uint32* source, int n) noexcept
{
    int x = 0;

    // Four pixels' blue, green and red bytes (the low three of each word, in the order an
    // RGB picture keeps them on this byte order) packed into three words.
    if constexpr (juce::PixelRGB::indexB == 0 && juce::PixelRGB::indexR == 2)
    {
        auto* bytes = reinterpret_cast<juce::uint8*> (dest);
        for (; x + 4 <= n; x += 4, bytes += 12)
        {
            const auto* s = source + x;
            const juce::uint32 packed[3] { (s[0] & 0x00ffffffu) | (s[1] << 24),
                                           ((s[1] >> 8) & 0x0000ffffu) | (s[2] << 16),
                                           ((s[2] >> 16) & 0x000000ffu) | (s[3] << 8) };
            std::memcpy (bytes, packed, sizeof (packed));
        }
    }

    for (; x < n; ++x)
        dest[x].setARGB (0xff, (juce::uint8) (source[x] >> 16), (juce::uint8) (source[x] >> 8), (juce::uint8) source[x]);
}

/*
 * Blends premultiplied ARGB rows over an opaque row or colour and writes plain RGB pixels. The
 * list form of lay forwards to the array form, which picks the loop: layWide takes whole groups of
 * eight pixels and layWideTail the rest of the row, or else layPlain takes the row from its start.
 * Both routes must do the same integer arithmetic, over on whole words and mix on widened
 * channels, so a change to one needs the same change in the other.
 */
#include "OpaqueRowLayers.h"

#include <cstring>

#if defined (__GNUC__) && defined (__x86_64__)
 #include <immintrin.h>
#endif

namespace OpaqueRowLayersDetail
{
    // The wide loop addresses dest and backdrop as raw bytes, 24 for eight pixels, which needs
    // pixels without padding.
    static_assert (sizeof (juce::PixelRGB) == 3, "RGB pixels of three bytes");

    /** above over below, as PixelARGB::blend does. */
    inline juce::uint32 over (juce::uint32 above, juce::uint32 below) noexcept
    {
        // Runs from 256 for a clear pixel above to 1 for an opaque one. With alpha 128, a channel
        // of 60 over 200 gives 60 + (200 * 128 >> 8) = 160; under an opaque pixel nothing remains,
        // as 255 * 1 >> 8 is 0.
        const auto keep = 0x100u - (above >> 24);
        // Two channels share a word, 16 bits each, so a sum can spill into its bit 8 without
        // reaching the neighbour. A sum of 0x120 is ORed with 0x100 - 1 = 0xff and becomes 255;
        // without a spill the OR sets just bit 8, which the mask removes.
        const auto clamp = [] (juce::uint32 v) noexcept { return (v | (0x01000100u - ((v >> 8) & 0x00ff00ffu))) & 0x00ff00ffu; };
        const auto rb = (above & 0x00ff00ffu) + (((below & 0x00ff00ffu) * keep >> 8) & 0x00ff00ffu);
        const auto ag = ((above >> 8) & 0x00ff00ffu) + ((((below >> 8) & 0x00ff00ffu) * keep >> 8) & 0x00ff00ffu);
        return clamp (rb) | (clamp (ag) << 8);
    }

    /** Pixels from x on, one at a time. */
    void layPlain (juce::PixelRGB* dest, const juce::PixelRGB* backdrop, juce::uint32 base,
                   const juce::uint32* const* layers, int numLayers, int x, int n) noexcept
    {
        for (; x < n; ++x)
        {
            auto pixel = backdrop != nullptr ? backdrop[x].getNativeARGB() : base;
            for (int k = 0; k < numLayers; ++k)
                if (layers[k] != nullptr)
                    pixel = over (layers[k][x], pixel);

            dest[x].setARGB (0xff, (juce::uint8) (pixel >> 16), (juce::uint8) (pixel >> 8), (juce::uint8) pixel);
        }
    }

   #if defined (__GNUC__) && defined (__x86_64__)
    /** The most layers the wide loop takes; more go a pixel at a time. */
    constexpr int maxWideLayers = 8;

    bool hasAVX2() noexcept
    {
        // A function-local static is initialised once even when several threads arrive together.
        static const bool supported = __builtin_cpu_supports ("avx2") != 0;
        return supported;
    }

    /** Premultiplied pixels a over b, each channel widened to 16 bits. */
    __attribute__ ((target ("avx2"))) inline __m256i mix (__m256i a16, __m256i b16) noexcept
    {
        // Word 3 of a pixel is its alpha; the two shuffles copy it over all four words of the
        // pixel, so one multiplication scales every channel.
        const auto alpha = _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (a16, 0xff), 0xff);
        // The product is at most 255 * 256 = 65280, which fits an unsigned 16-bit word, hence the
        // logical shift. The sum may pass 255 and stays so until layWide packs it.
        return _mm256_add_epi16 (a16, _mm256_srli_epi16 (_mm256_mullo_epi16 (b16, _mm256_sub_epi16 (_mm256_set1_epi16 (256), alpha)), 8));
    }

    /** Twelve bytes (four RGB pixels) into a 128-bit register, reading no further. */
    __attribute__ ((target ("avx2"))) inline __m128i loadTwelve (const juce::uint8* bytes) noexcept
    {
        int last = 0;
        // A plain 16-byte load would read four bytes too many, past the row's end at its last
        // pixels.
        std::memcpy (&last, bytes + 8, sizeof (last));
        return _mm_insert_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (bytes)), last, 2);
    }

    // Writes eight bytes and then four, leaving the pixels after the group untouched.
    __attribute__ ((target ("avx2"))) inline void storeTwelve (juce::uint8* bytes, __m128i v) noexcept
    {
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (bytes), v);
        const auto last = _mm_extract_epi32 (v, 2);
        std::memcpy (bytes + 8, &last, sizeof (last));
    }

    /** Eight pixels a step; returns where it stopped. */
    __attribute__ ((target ("avx2"))) int layWide (juce::PixelRGB* dest, const juce::PixelRGB* backdrop, juce::uint32 base,
                                                   const juce::uint32* const* layers, int numLayers, int n) noexcept
    {
        const auto zero = _mm256_setzero_si256();
        const auto opaque = _mm256_set1_epi32 ((int) 0xff000000u);
        const auto baseWords = _mm256_set1_epi32 ((int) base);

        // Within each 128-bit lane: four RGB byte triples to four ARGB words, and back.
        const auto widen = _mm256_setr_epi8 (0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                             0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
        // Drops the alpha byte of each word and closes the gaps; the four bytes left at the top of
        // each lane are not stored.
        const auto narrow = _mm256_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                              0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);

        int x = 0;
        // A row of 21 pixels takes two steps here and returns 16, leaving five for layWideTail.
        for (; x + 8 <= n; x += 8)
        {
            auto pixels = baseWords;
            if (backdrop != nullptr)
            {
                const auto* bytes = reinterpret_cast<const juce::uint8*> (backdrop + x);
                // Pixels 0 to 3 go to the low lane and 4 to 7, twelve bytes on, to the high one.
                // The shuffle leaves the alpha bytes zero, and the OR sets them to 255.
                pixels = _mm256_or_si256 (_mm256_shuffle_epi8 (_mm256_setr_m128i (loadTwelve (bytes), loadTwelve (bytes + 12)), widen), opaque);
            }

            for (int k = 0; k < numLayers; ++k)
            {
                // Read without a null test: the callers must pass only rows that exist.
                const auto* layer = layers[k];

                const auto above = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (layer + x));
                if (_mm256_testz_si256 (above, above))
                    continue;   // eight clear pixels leave those below as they are

                // Unpacking and packing work within each lane, so the pixels keep their order.
                const auto low = mix (_mm256_unpacklo_epi8 (above, zero), _mm256_unpacklo_epi8 (pixels, zero));
                const auto high = mix (_mm256_unpackhi_epi8 (above, zero), _mm256_unpackhi_epi8 (pixels, zero));
                // Packing saturates as clamp does in over: a channel sum of 300 becomes 255.
                pixels = _mm256_packus_epi16 (low, high);
            }

            const auto packed = _mm256_shuffle_epi8 (pixels, narrow);
            auto* bytes = reinterpret_cast<juce::uint8*> (dest + x);
            storeTwelve (bytes, _mm256_castsi256_si128 (packed));
            storeTwelve (bytes + 12, _mm256_extracti128_si256 (packed, 1));
        }

        return x;
    }

    /** The last n < 8 pixels of a row as one wide step over copies padded with clear pixels. */
    __attribute__ ((target ("avx2"))) void layWideTail (juce::PixelRGB* dest, const juce::PixelRGB* backdrop, juce::uint32 base,
                                                        const juce::uint32* const* layers, int numLayers, int n) noexcept
    {
        constexpr int step = 8;
        jassert (n > 0 && n < step && numLayers <= maxWideLayers);

        juce::uint32 padded[maxWideLayers][step] {};
        const juce::uint32* rows[maxWideLayers] {};
        for (int k = 0; k < numLayers; ++k)
        {
            std::memcpy (padded[k], layers[k], (size_t) n * sizeof (juce::uint32));
            rows[k] = padded[k];
        }

        juce::PixelRGB behind[step], out[step];
        if (backdrop != nullptr)
            std::memcpy (behind, backdrop, (size_t) n * sizeof (juce::PixelRGB));

        // A full step on the row itself would read and write up to seven pixels past its end.
        // Whatever it yields beyond n stays in out.
        layWide (out, backdrop != nullptr ? behind : nullptr, base, rows, numLayers, step);
        std::memcpy (dest, out, (size_t) n * sizeof (juce::PixelRGB));
    }
   #endif
}

void OpaqueRowLayers::lay (juce::PixelRGB* dest, const juce::PixelRGB* backdrop, juce::uint32 base,
                           std::initializer_list<const juce::uint32*> layers, int n, Loop loop) noexcept
{
    lay (dest, backdrop, base, layers.begin(), (int) layers.size(), n, loop);
}

void OpaqueRowLayers::lay (juce::PixelRGB* dest, const juce::PixelRGB* backdrop, juce::uint32 base,
                           const juce::uint32* const* layers, int numLayers, int n, Loop loop) noexcept
{
    using namespace OpaqueRowLayersDetail;
    int x = 0;

   #if defined (__GNUC__) && defined (__x86_64__)
    // numLayers counts null entries too, so nine entries with one null go a pixel at a time; the
    // limit keeps given and the tail's arrays within their eight places.
    if (loop == Loop::widest && hasAVX2() && numLayers <= maxWideLayers)
    {
        // Only the layers given take part.
        const juce::uint32* given[maxWideLayers] {};
        int numGiven = 0;
        for (int k = 0; k < numLayers; ++k)
            if (layers[k] != nullptr)
                given[numGiven++] = layers[k];

        x = layWide (dest, backdrop, base, given, numGiven, n);
        // Also ends the call when n is zero, so the tail gets between one and seven pixels.
        if (x >= n)
            return;

        for (int k = 0; k < numGiven; ++k)
            given[k] += x;
        layWideTail (dest + x, backdrop != nullptr ? backdrop + x : nullptr, base, given, numGiven, n - x);
        return;
    }
   #else
    juce::ignoreUnused (loop);
   #endif

    // x is still 0 here, since the wide branch returns by itself.
    layPlain (dest, backdrop, base, layers, numLayers, x, n);
}

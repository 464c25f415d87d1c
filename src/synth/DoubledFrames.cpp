#include "DoubledFrames.h"

#include "dsp/HalfBandDecimator.h"
#include "dsp/VectorUnits.h"

#include <algorithm>
#include <cstring>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
#endif

#if LUMENARA_HAS_AVX2_FORMS
 #include <immintrin.h>
#endif

namespace
{
   #if LUMENARA_HAS_AVX2_FORMS
    /** 16-bit frames to floats, sixteen at a time, each widened with its sign, converted
        exactly and scaled as the four-lane form scales it; returns how many were done. */
    LUMENARA_AVX2_TARGET int widenSixteen (const std::int16_t* from, float* to, int count) noexcept
    {
        const auto scale = _mm256_set1_ps (SampleData::integerScale);
        int j = 0;

        for (; j + 16 <= count; j += 16)
        {
            const auto low = _mm256_cvtepi16_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (from + j)));
            const auto high = _mm256_cvtepi16_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (from + j + 8)));
            _mm256_storeu_ps (to + j, _mm256_mul_ps (_mm256_cvtepi32_ps (low), scale));
            _mm256_storeu_ps (to + j + 8, _mm256_mul_ps (_mm256_cvtepi32_ps (high), scale));
        }

        return j;
    }
   #endif
}

void DoubledFrames::prepare (int frames)
{
    // Room for a short loop whole, with its reach, however short the pieces that read it.
    constexpr int shortLoop = 256;
    maxFrames = juce::jmax (1, frames);
    capacity = juce::jmax (maxFrames + 2 * readAhead, shortLoop);
    kept.setSize (2, 2 * capacity);
    forget();
}

bool DoubledFrames::cover (const SampleData::View& frames, int first, int count, const float*& left, const float*& right) noexcept
{
    if (count < 1 || count > maxFrames)
        return false;

    const auto end = first + count;
    const auto* of = framesOf (frames);

    // Kept frames that neither overlap nor touch the stretch are of no use.
    if (of != keptOf || end < keptFirst || first > keptEnd)
    {
        keptOf = of;
        keptFirst = keptEnd = first;
    }

    // Grown at the front (a loop turning back): what is kept moves up, losing its end where
    // it would overflow.
    if (first < keptFirst)
    {
        const auto oldFirst = keptFirst;
        const auto newEnd = juce::jmin (keptEnd, first + capacity);
        moveKept (first, oldFirst, newEnd);
        keptEnd = newEnd;
        doubleInto (frames, first, oldFirst);
    }

    // Grown at the end, and ahead; once full, whatever lies before the stretch goes.
    if (end > keptEnd)
    {
        const auto ahead = juce::jmin (end + readAhead, keptEnd + maxFrames + readAhead);

        if (ahead - keptFirst > capacity)
            moveKept (first, first, keptEnd);

        const auto from = keptEnd;
        keptEnd = ahead;
        doubleInto (frames, from, ahead);
    }

    left = kept.getReadPointer (0) + 2 * (first - keptFirst);
    right = kept.getReadPointer (1) + 2 * (first - keptFirst);
    return true;
}

bool DoubledFrames::find (const SampleData::View& frames, int first, int count, const float*& left, const float*& right) const noexcept
{
    if (count < 1 || count > maxFrames || keptOf == nullptr || framesOf (frames) != keptOf
         || first < keptFirst || first + count > keptEnd)
        return false;

    left = kept.getReadPointer (0) + 2 * (first - keptFirst);
    right = kept.getReadPointer (1) + 2 * (first - keptFirst);
    return true;
}

const void* DoubledFrames::framesOf (const SampleData::View& frames) noexcept
{
    return frames.integers[0] != nullptr ? static_cast<const void*> (frames.integers[0]) : static_cast<const void*> (frames.floats[0]);
}

void DoubledFrames::moveKept (int newFirst, int from, int to) noexcept
{
    // Frames from to to - 1, kept now from keptFirst, are moved to where a stretch starting at
    // newFirst keeps them.
    if (to > from && newFirst != keptFirst)
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* data = kept.getWritePointer (ch);
            std::memmove (data + 2 * (from - newFirst), data + 2 * (from - keptFirst), (size_t) (2 * (to - from)) * sizeof (float));
        }

    keptFirst = newFirst;
}

void DoubledFrames::doubleInto (const SampleData::View& frames, int first, int end) noexcept
{
    // Frames first to end - 1, at their place from keptFirst, a window's length at a time (a
    // doubled value depends on the sample's frames alone).
    for (; end - first > windowFrames; first += windowFrames)
        doubleInto (frames, first, first + windowFrames);

    constexpr auto reach = HalfBandDecimator::halfwayReach;
    const auto count = end - first;

    if (count <= 0)
        return;

    // Both channels' windows (each its frames with the filter's reach on either side) lie on
    // the stack: they live only for this call, and a slot then holds no copy. Both are filled
    // before the filter reads either, so that its first reads (across the widening's stores,
    // at other offsets) find those stores done rather than wait on them.
    constexpr int windowLength = windowFrames + 2 * reach + 1;
    float windows[2][windowLength];

    for (int ch = 0; ch < 2; ++ch)
    {
        auto* w = windows[ch];
        const auto* in = frames.floats[ch];
        const auto* integers = frames.integers[ch];

        // Frames outside the sample read as silence.
        const auto total = count + 2 * reach + 1;
        const auto from = first - reach;
        const auto inside = juce::jlimit (0, total, -from);
        const auto stop = juce::jlimit (inside, total, frames.numFrames - from);

        std::fill (w, w + inside, 0.0f);
        std::fill (w + stop, w + total, 0.0f);

        if (integers != nullptr)
        {
            int j = inside;

           #if LUMENARA_HAS_AVX2_FORMS
            if (VectorUnits::useAvx2())
                j += widenSixteen (integers + from + j, w + j, stop - j);
           #endif

           #if defined (__SSE2__) || defined (_M_X64)
            // Eight at a time, each widened with its sign and converted exactly.
            const auto scale = _mm_set1_ps (SampleData::integerScale);

            for (; j + 8 <= stop; j += 8)
            {
                const auto v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (integers + from + j));
                _mm_storeu_ps (w + j, _mm_mul_ps (_mm_cvtepi32_ps (_mm_srai_epi32 (_mm_unpacklo_epi16 (v, v), 16)), scale));
                _mm_storeu_ps (w + j + 4, _mm_mul_ps (_mm_cvtepi32_ps (_mm_srai_epi32 (_mm_unpackhi_epi16 (v, v), 16)), scale));
            }
           #endif

            for (; j < stop; ++j)
                w[j] = (float) integers[from + j] * SampleData::integerScale;
        }
        else
            std::copy (in + from + inside, in + from + stop, w + inside);
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* w = windows[ch];

        // Even values are the sample's own frames; odd ones lie halfway, from the half-band filter.
        HalfBandDecimator::interpolateHalfwayInterleaved (w + reach, kept.getWritePointer (ch) + 2 * (first - keptFirst), count);
    }
}

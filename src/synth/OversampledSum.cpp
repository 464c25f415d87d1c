#include "OversampledSum.h"

#include "dsp/VectorUnits.h"

#include <algorithm>
#include <tuple>

#if LUMENARA_HAS_AVX2_FORMS
 #include <immintrin.h>
#endif

namespace
{
   #if LUMENARA_HAS_AVX2_FORMS
    /** sumInto for n runs, eight values at a time; the last few are read under a mask and
        written from a copy on the stack (a masked store costs many times a plain one on some
        processors). */
    template <int n>
    LUMENARA_AVX2_TARGET void sumEight (float* to, const float* const* from, int count) noexcept
    {
        int i = 0;

        for (; i + 8 <= count; i += 8)
        {
            auto sum = _mm256_loadu_ps (from[0] + i);

            for (int s = 1; s < n; ++s)
                sum = _mm256_add_ps (sum, _mm256_loadu_ps (from[s] + i));

            _mm256_storeu_ps (to + i, sum);
        }

        if (i < count)
        {
            const auto mask = _mm256_cmpgt_epi32 (_mm256_set1_epi32 (count - i), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7));
            auto sum = _mm256_maskload_ps (from[0] + i, mask);

            for (int s = 1; s < n; ++s)
                sum = _mm256_add_ps (sum, _mm256_maskload_ps (from[s] + i, mask));

            alignas (32) float last[8];
            _mm256_store_ps (last, sum);
            std::copy_n (last, count - i, to + i);
        }
    }
   #endif

    /** to[i] = from[0][i] + from[1][i] + ..., added in that order (to may be from[0]): the
        runs are short, and a library call per run would cost as much as the run. */
    void sumInto (float* to, const float* const* from, int numFrom, int count) noexcept
    {
       #if LUMENARA_HAS_AVX2_FORMS
        if (VectorUnits::useAvx2() && numFrom >= 1 && numFrom <= 4)
        {
            constexpr void (*forms[]) (float*, const float* const*, int) noexcept { sumEight<1>, sumEight<2>, sumEight<3>, sumEight<4> };
            forms[numFrom - 1] (to, from, count);
            return;
        }
       #endif

        for (int i = 0; i < count; ++i)
        {
            auto sum = from[0][i];

            for (int s = 1; s < numFrom; ++s)
                sum += from[s][i];

            to[i] = sum;
        }
    }
}

void OversampledSum::prepare (int maxFrames)
{
    room = juce::jmax (1, maxFrames);
    even.setSize (2, evenHistory + room);
    odd.setSize (2, oddHistory + room);
    frames = 0;
    summed = false;
    numWhole = 0;
}

void OversampledSum::addPiece (const float* const (&slotEven)[2], const float* const (&slotOdd)[2], int from, int count) noexcept
{
    sumWholeBlocks();

    for (int ch = 0; ch < 2; ++ch)
    {
        for (auto [sum, reads, history] : { std::tuple (&even, slotEven[ch], evenHistory), std::tuple (&odd, slotOdd[ch], oddHistory) })
        {
            // Past the first frame of the block the slot's history is its own reads, already added.
            const auto skip = from == 0 ? 0 : history;
            const auto lo = from + skip, hi = from + count + history;
            auto* dest = sum->getWritePointer (ch);
            const float* const parts[] { dest + lo, reads - history + skip };
            sumInto (dest + lo, parts, 2, hi - lo);
        }
    }
}

void OversampledSum::sumWholeBlocks() noexcept
{
    // Into the buffers: the whole blocks waiting, in the order they came, or silence.
    if (summed)
        return;

    for (int ch = 0; ch < 2; ++ch)
    {
        for (auto [sum, reads, history] : { std::tuple (&even, whole[ch].even, evenHistory), std::tuple (&odd, whole[ch].odd, oddHistory) })
        {
            auto* dest = sum->getWritePointer (ch);

            if (numWhole == 0)
            {
                std::fill (dest, dest + history + frames, 0.0f);
                continue;
            }

            const float* parts[maxWhole] {};

            for (int s = 0; s < numWhole; ++s)
                parts[s] = reads[s] - history;

            sumInto (dest, parts, numWhole, history + frames);
        }
    }

    summed = true;
    numWhole = 0;
}

void OversampledSum::decimateSummed (juce::AudioBuffer<float>& out) noexcept
{
    for (int ch = 0; ch < 2; ++ch)
        HalfBandDecimator::decimateAdding (even.getReadPointer (ch) + evenHistory, odd.getReadPointer (ch) + oddHistory,
                                           out.getWritePointer (ch), frames);
}

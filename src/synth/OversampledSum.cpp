#include "OversampledSum.h"

#include "dsp/VectorUnits.h"

#include <algorithm>

#if LUMENARA_HAS_AVX2_FORMS
 #include <immintrin.h>
#endif

namespace
{
   #if LUMENARA_HAS_AVX2_FORMS
    LUMENARA_AVX2_TARGET void addEight (float* to, const float* from, int count) noexcept
    {
        int i = 0;

        for (; i + 8 <= count; i += 8)
            _mm256_storeu_ps (to + i, _mm256_add_ps (_mm256_loadu_ps (to + i), _mm256_loadu_ps (from + i)));

        if (i < count)
        {
            const auto mask = _mm256_cmpgt_epi32 (_mm256_set1_epi32 (count - i), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7));
            _mm256_maskstore_ps (to + i, mask, _mm256_add_ps (_mm256_maskload_ps (to + i, mask), _mm256_maskload_ps (from + i, mask)));
        }
    }
   #endif

    /** to[i] += from[i]: the runs are short, and a library call per run would cost as much as the run. */
    void addInto (float* to, const float* from, int count) noexcept
    {
       #if LUMENARA_HAS_AVX2_FORMS
        if (VectorUnits::useAvx2())
        {
            addEight (to, from, count);
            return;
        }
       #endif

        for (int i = 0; i < count; ++i)
            to[i] += from[i];
    }
}

void OversampledSum::prepare (int maxFrames)
{
    even.setSize (2, evenHistory + juce::jmax (1, maxFrames));
    odd.setSize (2, oddHistory + juce::jmax (1, maxFrames));
    frames = 0;
    holds = aliased = false;
}

void OversampledSum::begin (int numFrames)
{
    if (numFrames + evenHistory > even.getNumSamples())
        prepare (numFrames);

    frames = numFrames;
    holds = aliased = false;
}

void OversampledSum::add (const float* const (&slotEven)[2], const float* const (&slotOdd)[2], int from, int count) noexcept
{
    // The first slot's reads of the whole block are used where they lie: a voice of one
    // region sums nothing.
    if (! holds && from == 0 && count == frames)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            firstEven[ch] = slotEven[ch];
            firstOdd[ch] = slotOdd[ch];
        }

        holds = aliased = true;
        return;
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        for (auto [sum, reads, first, history] : { std::tuple (&even, slotEven[ch], firstEven[ch], evenHistory),
                                                   std::tuple (&odd, slotOdd[ch], firstOdd[ch], oddHistory) })
        {
            auto* dest = sum->getWritePointer (ch);

            if (aliased)
                std::copy (first - history, first + frames, dest);
            else if (! holds)
                std::fill (dest, dest + history + frames, 0.0f);

            // Past the first frame of the block the slot's history is its own reads, already added.
            const auto skip = from == 0 ? 0 : history;
            addInto (dest + from + skip, reads - history + skip, count + history - skip);
        }
    }

    holds = true;
    aliased = false;
}

void OversampledSum::decimateAdding (juce::AudioBuffer<float>& out) noexcept
{
    if (! holds || frames <= 0)
        return;

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* e = aliased ? firstEven[ch] : even.getReadPointer (ch) + evenHistory;
        const auto* o = aliased ? firstOdd[ch] : odd.getReadPointer (ch) + oddHistory;
        HalfBandDecimator::decimateAdding (e, o, out.getWritePointer (ch), frames);
    }
}

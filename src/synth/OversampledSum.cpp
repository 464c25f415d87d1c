#include "OversampledSum.h"

#include "dsp/VectorUnits.h"

#include <algorithm>

#if LUMENARA_HAS_AVX2_FORMS
 #include <immintrin.h>
#endif

namespace
{
   #if LUMENARA_HAS_AVX2_FORMS
    LUMENARA_AVX2_TARGET void sumEight (float* to, const float* a, const float* b, int count) noexcept
    {
        int i = 0;

        for (; i + 8 <= count; i += 8)
            _mm256_storeu_ps (to + i, _mm256_add_ps (_mm256_loadu_ps (a + i), _mm256_loadu_ps (b + i)));

        // The last few four at once, then one by one: a masked store costs many times a plain
        // one on some processors.
        if (i + 4 <= count)
        {
            _mm_storeu_ps (to + i, _mm_add_ps (_mm_loadu_ps (a + i), _mm_loadu_ps (b + i)));
            i += 4;
        }

        for (; i < count; ++i)
            to[i] = a[i] + b[i];
    }
   #endif

    /** to[i] = a[i] + b[i] (to may be a): the runs are short, and a library call per run
        would cost as much as the run. */
    void sumInto (float* to, const float* a, const float* b, int count) noexcept
    {
       #if LUMENARA_HAS_AVX2_FORMS
        if (VectorUnits::useAvx2())
        {
            sumEight (to, a, b, count);
            return;
        }
       #endif

        for (int i = 0; i < count; ++i)
            to[i] = a[i] + b[i];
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

            // Past the first frame of the block the slot's history is its own reads, already added.
            const auto skip = from == 0 ? 0 : history;
            const auto lo = from + skip, hi = from + count + history;

            if (aliased)
            {
                // The first slot's reads come over, and where this slot's lie the two are
                // summed on the way rather than copied and then added to.
                const auto* firstFrom = first - history;
                std::copy (firstFrom, firstFrom + lo, dest);
                sumInto (dest + lo, firstFrom + lo, reads - history + skip, hi - lo);
                std::copy (firstFrom + hi, first + frames, dest + hi);
                continue;
            }

            if (! holds)
                std::fill (dest, dest + history + frames, 0.0f);

            sumInto (dest + lo, dest + lo, reads - history + skip, hi - lo);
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

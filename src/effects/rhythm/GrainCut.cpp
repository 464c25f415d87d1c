/*
 * Fills a grain from a ring of samples, fades its two ends and decides where in the ring a grain
 * may begin. The functions keep no state between calls. A caller copies before it windows, because
 * the fades pass over a buffer that is still flagged clear.
 */
#include "GrainCut.h"

#include "dsp/CopyFromCircularBuffer.h"

namespace GrainCut
{
    void copyFrom (juce::AudioBuffer<float>& grain, const juce::AudioBuffer<float>& source, int start) noexcept
    {
        const auto length = grain.getNumSamples();
        const auto ring = source.getNumSamples();
        const auto channels = juce::jmin (grain.getNumChannels(), source.getNumChannels());

        if (channels < 1 || ring < 1 || ! juce::isPositiveAndBelow (start, ring))
        {
            grain.clear();
            return;
        }

        // One ring's worth at a time: a grain longer than the ring repeats it.
        for (int done = 0; done < length;)
        {
            const auto count = juce::jmin (ring, length - done);
            juce::AudioBuffer<float> part (grain.getArrayOfWritePointers(), channels, done, count);
            // With a ring of 100, start 70 and length 250 the passes copy 100, 100 and 50 samples,
            // each from index 70. The 64-bit sum keeps start + done from overflowing.
            CopyFromCircularBuffer (&part, &source, (int) (((juce::int64) start + done) % ring));
            done += count;
        }

        grain.setNotClear();
    }

    void applyWindow (juce::AudioBuffer<float>& grain, int h) noexcept
    {
        const auto length = grain.getNumSamples();
        h = juce::jmin (h, length);

        if (grain.getNumChannels() < 1 || h < 1 || grain.hasBeenCleared())
            return;

        for (int c = 0; c < grain.getNumChannels(); ++c)
        {
            grain.applyGainRamp (c, 0, h, 0.0f, 1.0f);
            // When h exceeds half the length the two ramps overlap and multiply: with 8 samples
            // and h = 8, sample 4 ends at 0.5 * 0.5 = 0.25.
            grain.applyGainRamp (c, length - h, h, 1.0f, 0.0f);
        }
    }

    int snappedStart (int position, int n, float relativeLength, float ratio, int currentStart, float window) noexcept
    {
        if (n < 1 || relativeLength <= (float) n / 256.0f * 1.0001f)
            return -1;

        if (position >= currentStart && position <= currentStart + (int) (relativeLength * ratio))
            return -1;

        auto q = position;
        if (const auto w = (int) window; w >= 1)
        {
            q = (position / w) * w;
            // Window 1000, position 2850: q is 2000 and the rest is 0.85 of a cell, so q becomes
            // 3000, which wraps to 0 in a measure of 3000.
            if ((float) (position - q) / window > 0.8f)
                q = (int) (window + (float) q) % n;
        }

        return q;
    }
}

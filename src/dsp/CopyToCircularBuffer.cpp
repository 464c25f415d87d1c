/*
 * Writes a block into a ring by locating its first kept sample, then either copying in two
 * straight runs at unity gain or scaling sample by sample around the wrap.
 */
#include "CopyToCircularBuffer.h"

void CopyToCircularBuffer (juce::AudioBuffer<float>* destination, juce::int64 position,
                           const juce::AudioBuffer<float>* source, float startGain, float endGain) noexcept
{
    if (destination == nullptr || source == nullptr)
        return;

    const auto channels = juce::jmin (destination->getNumChannels(), source->getNumChannels());
    const auto length = destination->getNumSamples();
    const auto n = source->getNumSamples();

    if (channels < 1 || n < 1 || length < 1)
        return;

    // Only the newest `length` samples fit; the older ones would be overwritten anyway.
    const auto skipped = juce::jmax (0, n - length);
    const auto count = n - skipped;
    // The remainder keeps a negative position's sign, hence the second wrap: with length 8 and
    // nothing skipped, -3 gives -3, then 5.
    const auto start = (int) ((((position + skipped) % length) + length) % length);
    const auto firstRun = juce::jmin (count, length - start);

    // Dividing by n, skipped samples included, stops one step short of endGain: 0 to 1 over four
    // samples gives 0, 0.25, 0.5, 0.75.
    const auto step = (endGain - startGain) / (float) n;
    const auto gainAt = [&] (int sourceIndex) { return startGain + step * (float) sourceIndex; };

    for (int c = 0; c < channels; ++c)
    {
        const auto* in = source->getReadPointer (c, skipped);
        auto* out = destination->getWritePointer (c);

        if (startGain == 1.0f && endGain == 1.0f)
        {
            juce::FloatVectorOperations::copy (out + start, in, firstRun);
            // Without a wrap this count is zero.
            juce::FloatVectorOperations::copy (out, in + firstRun, count - firstRun);
            continue;
        }

        for (int i = 0; i < count; ++i)
            out[(start + i) % length] = in[i] * gainAt (skipped + i);
    }
}

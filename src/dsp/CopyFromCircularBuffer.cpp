/*
 * Unrolls a stretch of a ring buffer into a linear one, in up to two straight runs per channel.
 */
#include "CopyFromCircularBuffer.h"

void CopyFromCircularBuffer (juce::AudioBuffer<float>* destination, const juce::AudioBuffer<float>* ring, int readPosition) noexcept
{
    if (destination == nullptr || ring == nullptr)
        return;

    const auto length = ring->getNumSamples();
    const auto n = destination->getNumSamples();
    const auto channels = juce::jmin (destination->getNumChannels(), ring->getNumChannels());

    // A rejected request leaves the destination's old samples in place.
    if (! juce::isPositiveAndBelow (readPosition, length) || channels < 1 || n > length)
        return;

    const auto firstRun = juce::jmin (n, length - readPosition);

    for (int c = 0; c < channels; ++c)
    {
        auto* out = destination->getWritePointer (c);
        const auto* in = ring->getReadPointer (c);

        juce::FloatVectorOperations::copy (out, in + readPosition, firstRun);
        // For a ring of 8, position 6 and 5 samples, 2 come from the end, then 3 from the start.
        juce::FloatVectorOperations::copy (out + firstRun, in, n - firstRun);
    }
}

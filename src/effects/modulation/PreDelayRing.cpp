/*
 * Delays a block in place through a ring. process() bounds the delay and cuts the block into
 * pieces; processPiece() writes a piece into the ring, reads the delayed samples over it and moves
 * the write position on.
 */
#include "PreDelayRing.h"

void PreDelayRing::setLength (int lengthInSamples)
{
    ring.setSize (2, juce::jmax (1, lengthInSamples));
    ring.clear();
    writePosition %= ring.getNumSamples();
}

void PreDelayRing::process (juce::AudioBuffer<float>& block, int numSamples, float delaySamples) noexcept
{
    const auto length = ring.getNumSamples();
    numSamples = juce::jmin (numSamples, block.getNumSamples());

    if (length < 2 || numSamples <= 0)
        return;

    // A read may start no further back than the ring holds beside the piece being written.
    const auto delay = juce::jlimit (0.0f, (float) (length - 1), std::isfinite (delaySamples) ? delaySamples : 0.0f);
    // In a ring of 1000 samples with a delay of 900, a block of 256 goes through as 100, 100 and
    // 56: a longer write would run over samples the same piece has yet to read.
    const auto longestPiece = length - (int) delay;

    for (int offset = 0; offset < numSamples;)
    {
        const auto n = juce::jmin (numSamples - offset, longestPiece);
        processPiece (block, offset, n, delay);
        offset += n;
    }
}

void PreDelayRing::processPiece (juce::AudioBuffer<float>& block, int offset, int n, float delaySamples) noexcept
{
    const auto length = ring.getNumSamples();
    const auto channels = juce::jmin (2, block.getNumChannels());

    const auto copyRun = [length] (const float* from, int fromStart, float* to, int toStart, int count, bool intoRing)
    {
        // One wrap at most: count never exceeds the ring's length.
        const auto ringStart = intoRing ? toStart : fromStart;
        // Just the ring's side wraps: 25 samples from position 90 of a 100-sample ring go as 10,
        // then 15 from its start.
        const auto first = juce::jmin (count, length - ringStart);

        if (intoRing)
        {
            juce::FloatVectorOperations::copy (to + toStart, from + fromStart, first);
            juce::FloatVectorOperations::copy (to, from + fromStart + first, count - first);
        }
        else
        {
            juce::FloatVectorOperations::copy (to + toStart, from + fromStart, first);
            juce::FloatVectorOperations::copy (to + toStart + first, from, count - first);
        }
    };

    // Adding the length keeps the sum from going negative: position 10 less a delay of 25 in a
    // ring of 100 gives 85.
    const auto read = ((int) ((float) writePosition - delaySamples + (float) length)) % length;

    for (int c = 0; c < channels; ++c)
    {
        auto* r = ring.getWritePointer (c);
        auto* b = block.getWritePointer (c);
        // Written first, so a delay shorter than the piece finds its newest samples in the ring.
        copyRun (b, offset, r, writePosition, n, true);
        copyRun (r, read, b, offset, n, false);
    }

    writePosition = (writePosition + n) % length;
}

#include "SweptDelayLine.h"

#include "dsp/CopyToCircularBuffer.h"

#include <cmath>

SweptDelayLine::SweptDelayLine (int initialLength, int initialBlockSize)
    : line (2, juce::jmax (1, initialLength))
{
    line.clear();
    increments.allocate ((size_t) juce::jmax (1, initialBlockSize), true);
    incrementCapacity = juce::jmax (1, initialBlockSize);
    resampler.jumpPositions.ensureStorageAllocated (incrementCapacity);
}

void SweptDelayLine::setLength (int lengthInSamples, int blockSize)
{
    lengthInSamples = juce::jmax (1, lengthInSamples);

    if (line.getNumChannels() != 2 || line.getNumSamples() != lengthInSamples)
    {
        line.setSize (2, lengthInSamples);
        line.clear();
    }

    if (incrementCapacity < blockSize)
    {
        increments.allocate ((size_t) blockSize, true);
        incrementCapacity = blockSize;
    }

    // Every sample of a block may be a jump; listing them must not allocate.
    resampler.jumpPositions.ensureStorageAllocated (incrementCapacity);
}

void SweptDelayLine::write (const juce::AudioBuffer<float>& block) noexcept
{
    CopyToCircularBuffer (&line, (juce::int64) writePosition, &block, 1.0f, 1.0f);
}

void SweptDelayLine::read (juce::AudioBuffer<float>& wet, const float* lfo, int n, float depth, float baseDelay)
{
    const auto length = (float) line.getNumSamples();
    n = juce::jmin (n, wet.getNumSamples());

    if (n <= 0)
        return;

    if (incrementCapacity < n)
    {
        increments.allocate ((size_t) n, true);
        incrementCapacity = n;
        resampler.jumpPositions.ensureStorageAllocated (n);
    }

    const auto start = readPosition;
    auto r = readPosition;
    auto w = writePosition;
    auto* steps = increments.get();

    for (int i = 0; i < n; ++i)
    {
        // The write position has wrapped and the read position not yet.
        if (r > w)
            r -= length;

        const auto d = previousDepth + ((float) i / (float) n) * (depth - previousDepth);
        const auto p = w - baseDelay - d + d * lfo[i];
        steps[i] = p - r;
        r = p;
        w += 1.0f;
    }

    readPosition = (float) std::fmod ((double) r + length, (double) length);
    writePosition = (float) std::fmod ((double) w + length, (double) length);

    // The resampler's fade-in after a jump climbs in steps of 0.001 and ends a hair above
    // unity; the read continues at unity from the next block on.
    resampler.jumpFadeGain = juce::jmin (resampler.jumpFadeGain, 1.0f);
    resampler.resampleFromCircularBuffer (line, wet, steps, start, n);
    previousDepth = depth;

    // Each jump leaves the material it jumped away from to fade out at the speed it had.
    const auto wrapLength = line.getNumSamples();
    double sum = 0.0;
    int summed = 0;

    for (const auto jump : resampler.jumpPositions)
    {
        const auto j = (int) jump;
        while (summed < j)
            sum += steps[summed++];

        const auto position = (int) ((double) start + sum) % wrapLength;
        const auto speed = j >= 1 ? steps[j - 1] : 0.0f;
        jumpFader.addFade (position, line, 1.0f, speed, j);
    }

    jumpFader.processFades (wet);
}

#include "SweptDelayLine.h"

#include "dsp/CopyToCircularBuffer.h"
#include "framework/Tolerance.h"

#include <cmath>

SweptDelayLine::SweptDelayLine (int initialLength, int initialBlockSize)
    : line (2, juce::jmax (1, initialLength))
{
    line.clear();
    depthRamp.reset (depthRampFrames);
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
    const auto length = (double) line.getNumSamples();
    n = juce::jmin (n, wet.getNumSamples());

    if (n <= 0)
        return;

    if (incrementCapacity < n)
    {
        increments.allocate ((size_t) n, true);
        incrementCapacity = n;
        resampler.jumpPositions.ensureStorageAllocated (n);
    }

    // A sample's delay is worked out on its own, and its read position from the whole-sample
    // write position in double precision: where a sample reads then does not depend on where
    // blocks begin and the positions wrap.
    auto delayAt = [&] (float d, int i) noexcept { return (double) (baseDelay + d - d * lfo[i]); };
    auto wrap = [length] (double x) noexcept { return std::fmod (x + length, length); };

    // The first read starts where it reads, rather than jumping there from the line's start;
    // later, a new depth is reached a step per sample, however the blocks are cut.
    if (! started)
    {
        depthRamp.setCurrentAndTargetValue (depth);
        readPosition = wrap (writePosition - delayAt (depth, 0));
        started = true;
    }

    setTargetTolerant (depthRamp, depth);

    const auto start = readPosition;
    const auto writeStart = writePosition;
    auto r = readPosition;
    auto w = writePosition;
    auto* steps = increments.get();

    for (int i = 0; i < n; ++i)
    {
        // The write position has wrapped and the read position not yet.
        if (r > w)
            r -= length;

        const auto p = w - delayAt (depthRamp.getNextValue(), i);
        steps[i] = p - r;
        r = p;
        w += 1.0;
    }

    readPosition = wrap (r);
    writePosition = wrap (w);

    resampler.resampleFromCircularBuffer (line, wet, steps, start, n);

    // Each jump leaves the material it jumped away from to fade out at the speed it had, as
    // far as the line holds it when the jump comes: what the block writes after the jump is
    // not part of it, so the fade is the same however the blocks are cut.
    const auto wrapLength = line.getNumSamples();
    double sum = 0.0;
    int summed = 0;

    for (const auto jump : resampler.jumpPositions)
    {
        const auto j = (int) jump;
        while (summed < j)
            sum += steps[summed++];

        const auto position = (int) ((double) start + sum) % wrapLength;
        const auto speed = j >= 1 ? (float) steps[j - 1] : 0.0f;
        const auto written = std::fmod (writeStart + j + 1, (double) wrapLength);
        const auto readableEnd = written > position ? written : (double) wrapLength;
        jumpFader.addFade (position, line, 1.0f, speed, j, readableEnd);
    }

    jumpFader.processFades (wet);
}

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

/** The sum of the squares of the first numSamples of a channel, in double precision; 0 when
    the buffer has no such channel or is cleared. */
inline double blockSquares (const juce::AudioBuffer<float>& buffer, int channel, int numSamples) noexcept
{
    if (numSamples <= 0 || channel >= buffer.getNumChannels() || buffer.hasBeenCleared())
        return 0.0;

    double sum = 0.0;
    const auto* x = buffer.getReadPointer (channel);
    for (int i = 0; i < numSamples; ++i)
        sum += (double) x[i] * (double) x[i];

    return sum;
}

/** RMS of the first numSamples of a channel, summed in double precision so long quiet blocks
    keep their low bits; 0 when the buffer has no such channel, is cleared or the count is 0. */
inline float blockRms (const juce::AudioBuffer<float>& buffer, int channel, int numSamples) noexcept
{
    return numSamples > 0 ? (float) std::sqrt (blockSquares (buffer, channel, numSamples) / numSamples) : 0.0f;
}

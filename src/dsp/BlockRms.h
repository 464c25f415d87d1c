#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

/** RMS of the first numSamples of a channel, summed in double precision so long quiet blocks
    keep their low bits; 0 when the buffer has no such channel, is cleared or the count is 0. */
inline float blockRms (const juce::AudioBuffer<float>& buffer, int channel, int numSamples) noexcept
{
    if (numSamples <= 0 || channel >= buffer.getNumChannels() || buffer.hasBeenCleared())
        return 0.0f;

    double sum = 0.0;
    const auto* x = buffer.getReadPointer (channel);
    for (int i = 0; i < numSamples; ++i)
        sum += (double) x[i] * (double) x[i];

    return (float) std::sqrt (sum / numSamples);
}

#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** 10^(-dB / 20) for a gain change in dB, read from a table of every 1/16 dB over -100 … +100
    dB with linear interpolation: within 1e-5 of the exact gain (a ten-thousandth of a dB), at
    a fraction of the cost of a library call, which the compressor would pay for every sample
    of both detector channels. Changes beyond the table's range take its ends.

    The table is built once per process, by instance() on first use; the compressor asks for
    it when it is built, so the audio thread only ever reads it. */
class DecibelGainTable
{
public:
    static const DecibelGainTable& instance();

    float gainFor (float changeDb) const noexcept
    {
        const auto position = (juce::jlimit (-range, range, changeDb) + range) * stepsPerDecibel;
        const auto index = juce::jmin ((int) position, size - 2);
        const auto fraction = position - (float) index;
        return gains[(size_t) index] + fraction * (gains[(size_t) index + 1] - gains[(size_t) index]);
    }

private:
    DecibelGainTable();

    static constexpr float range = 100.0f;
    static constexpr float stepsPerDecibel = 16.0f;
    static constexpr int size = (int) (2 * range * stepsPerDecibel) + 2;

    std::array<float, (size_t) size> gains;
};

#include "SampleData.h"

#include "dsp/HalfBandDecimator.h"

#include <cmath>

namespace
{
    /** A copy shorter than a few filter lengths holds nothing worth playing an octave lower. */
    constexpr int shortestLevel = 2 * HalfBandDecimator::numTaps;

    /** One output of the half-band filter centred on in[2i], reading zeros outside the input. */
    float halveAtEdge (const float* in, int length, int i) noexcept
    {
        const auto& h = HalfBandDecimator::taps();
        float sum = 0.0f;

        for (int k = 0; k < HalfBandDecimator::numTaps; ++k)
        {
            const auto index = 2 * i + k - HalfBandDecimator::delay;
            if (index >= 0 && index < length)
                sum += h[(size_t) k] * in[index];
        }

        return sum;
    }

    /** out (ceil (length / 2) samples) = in band-limited to its lower half and at half the rate. */
    void halve (const float* in, int length, float* out) noexcept
    {
        const auto outLength = (length + 1) / 2;
        constexpr auto d = HalfBandDecimator::delay;

        // Outputs whose whole window lies inside the input go through the fast filter.
        const auto first = (d + 1) / 2;
        const auto last = (length - 1 - d) / 2;   // the last i with 2i + d < length

        for (int i = 0; i < juce::jmin (first, outLength); ++i)
            out[i] = halveAtEdge (in, length, i);

        if (last >= first)
            HalfBandDecimator::decimate (in + 2 * first - d, out + first, last - first + 1);

        for (int i = juce::jmax (first, last + 1); i < outLength; ++i)
            out[i] = halveAtEdge (in, length, i);
    }
}

SampleData::SampleData (juce::AudioBuffer<float>&& frames, double rate)
    : sourceRate (rate > 0.0 ? rate : internalRate)
{
    levels.push_back (std::move (frames));
    // Computed in double: a 44.1 kHz second is 96000 internal frames, not one more.
    lengthAt96k = (int) std::ceil ((double) getNumSourceFrames() * internalRate / sourceRate - 1.0e-9);
    addLowerLevels();
}

void SampleData::addLowerLevels()
{
    while ((int) levels.size() < maxLevels && levels.back().getNumSamples() >= shortestLevel)
    {
        const auto& above = levels.back();
        juce::AudioBuffer<float> below (above.getNumChannels(), (above.getNumSamples() + 1) / 2);

        for (int ch = 0; ch < above.getNumChannels(); ++ch)
            halve (above.getReadPointer (ch), above.getNumSamples(), below.getWritePointer (ch));

        levels.push_back (std::move (below));
    }
}

size_t SampleData::getMemoryBytes() const noexcept
{
    size_t total = 0;
    for (const auto& level : levels)
        total += (size_t) level.getNumChannels() * (size_t) level.getNumSamples() * sizeof (float);
    return total;
}

juce::int64 SampleData::estimateMemoryBytes (juce::int64 frames, int channels) noexcept
{
    // The file's frames and the copies below them, each half the one above: twice the frames.
    return 2 * frames * juce::jlimit (1, 2, channels) * (juce::int64) sizeof (float);
}

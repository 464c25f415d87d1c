#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <complex>
#include <vector>

namespace dsptest
{
    inline std::vector<float> sine (int numSamples, double frequency, double sampleRate, double amplitude = 1.0)
    {
        std::vector<float> out ((size_t) numSamples);

        for (int i = 0; i < numSamples; ++i)
            out[(size_t) i] = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));

        return out;
    }

    /** The complex DFT value of x at one frequency (no window): for an impulse response this
        is the filter's frequency response there. */
    template <typename Sample>
    std::complex<double> dftAt (const Sample* x, int numSamples, double frequency, double sampleRate)
    {
        std::complex<double> sum;
        const auto w = juce::MathConstants<double>::twoPi * frequency / sampleRate;

        for (int n = 0; n < numSamples; ++n)
            sum += (double) x[n] * std::polar (1.0, -w * n);

        return sum;
    }

    /** Amplitude of a sinusoid of a whole number of cycles in x. */
    template <typename Sample>
    double amplitudeAtBin (const Sample* x, int numSamples, int bin)
    {
        return 2.0 * std::abs (dftAt (x, numSamples, (double) bin, (double) numSamples)) / numSamples;
    }

    inline double toDecibels (double magnitude)
    {
        return 20.0 * std::log10 (std::max (magnitude, 1.0e-12));
    }
}

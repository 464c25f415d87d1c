#include "HalfBandDecimator.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace
{
    /** The non-zero taps on one side of the centre, nearest first, with the centre. A half-band
        filter's even offsets from the centre are zero, so only these are ever multiplied. */
    struct Design
    {
        static constexpr int half = HalfBandDecimator::delay;
        static constexpr int numOdd = (half + 1) / 2;

        std::array<float, HalfBandDecimator::numTaps> all {};
        std::array<float, numOdd> odd {};
        float centre = 0.5f;

        Design()
        {
            // Windowed sinc at a quarter of the input rate, Kaiser window (beta 7: about 70 dB
            // in the stop band), scaled to unity gain at DC.
            constexpr double beta = 7.0;
            const auto bessel0 = [] (double x)
            {
                double sum = 1.0, term = 1.0;
                for (int k = 1; k < 40; ++k)
                {
                    term *= (x / (2.0 * k)) * (x / (2.0 * k));
                    sum += term;
                }
                return sum;
            };

            double total = 0.0;
            std::array<double, HalfBandDecimator::numTaps> h {};

            for (int n = 0; n < HalfBandDecimator::numTaps; ++n)
            {
                const auto m = n - half;
                const auto sinc = m == 0 ? 0.5 : std::sin (juce::MathConstants<double>::pi * m * 0.5) / (juce::MathConstants<double>::pi * m);
                const auto r = (double) m / half;
                h[(size_t) n] = (m % 2 == 0 && m != 0) ? 0.0 : sinc * bessel0 (beta * std::sqrt (1.0 - r * r)) / bessel0 (beta);
                total += h[(size_t) n];
            }

            for (int n = 0; n < HalfBandDecimator::numTaps; ++n)
                all[(size_t) n] = (float) (h[(size_t) n] / total);

            centre = all[(size_t) half];

            for (int k = 0; k < numOdd; ++k)
                odd[(size_t) k] = all[(size_t) (half + 1 + 2 * k)];
        }
    };

    const Design& design()
    {
        static const Design d;
        return d;
    }
}

void HalfBandDecimator::decimate (const float* input, float* out, int numOut) noexcept
{
    const auto& d = design();
    constexpr auto half = Design::half;

    for (int i = 0; i < numOut; ++i)
    {
        // The centre of output i's window; its neighbours at odd distances pair up.
        const auto* c = input + 2 * i + half;
        auto sum = d.centre * c[0];

        for (int k = 0; k < Design::numOdd; ++k)
            sum += d.odd[(size_t) k] * (c[-(2 * k + 1)] + c[2 * k + 1]);

        out[i] = sum;
    }
}

void HalfBandDecimator::decimateAdding (const float* even, const float* odd, float* out, int numOut) noexcept
{
    static_assert (oddHistory == Design::numOdd * 2 - 1 && evenHistory == Design::numOdd - 1);
    const auto& d = design();

    // Centred on stream sample 2i - 2 evenHistory, an even one; its neighbours at odd
    // distances 2k + 1 are odd[i - evenHistory - 1 - k] and odd[i - evenHistory + k].
    for (int i = 0; i < numOut; ++i)
    {
        auto sum = d.centre * even[i - evenHistory];

        for (int k = 0; k < Design::numOdd; ++k)
            sum += d.odd[(size_t) k] * (odd[i - evenHistory - 1 - k] + odd[i - evenHistory + k]);

        out[i] += sum;
    }
}

void HalfBandDecimator::interpolateHalfway (const float* in, float* out, int count) noexcept
{
    // The odd taps, doubled, weigh the neighbours at distances 1/2, 3/2 ... on either side.
    const auto& d = design();

    for (int m = 0; m < count; ++m)
    {
        auto sum = 0.0f;

        for (int k = 0; k < Design::numOdd; ++k)
            sum += d.odd[(size_t) k] * (in[m - k] + in[m + 1 + k]);

        out[m] = 2.0f * sum;
    }
}

const std::array<float, HalfBandDecimator::numTaps>& HalfBandDecimator::taps() noexcept
{
    return design().all;
}

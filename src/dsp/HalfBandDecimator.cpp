#include "HalfBandDecimator.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace HalfBandDecimatorDetail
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

    /** Outputs worked on at once. */
    constexpr int tile = 64;
}

// The loops below run tap by tap over a tile of outputs rather than output by output: the inner
// loops then vectorise, while every output still sees the same additions and products in the
// same order as the filter written out for one output, so the results are the same bit for bit.

void HalfBandDecimator::decimate (const float* input, float* out, int numOut) noexcept
{
    using namespace HalfBandDecimatorDetail;
    const auto& d = design();
    constexpr auto half = Design::half;
    constexpr auto centreIndex = half / 2;   // half is odd: the centre is an odd input sample

    // Split into its even and odd samples, a tile's window reads contiguously: output i is
    // centred on odd[i + centreIndex], and its neighbours at odd distances 2k + 1 are
    // even[i + centreIndex - k] and even[i + centreIndex + 1 + k].
    static_assert (half % 2 == 1 && centreIndex + 1 == Design::numOdd);
    constexpr int reach = 2 * Design::numOdd;
    float even[tile + reach], odd[tile + reach], sum[tile];

    for (int first = 0; first < numOut; first += tile)
    {
        const auto n = juce::jmin (tile, numOut - first);
        const auto* in = input + 2 * first;

        for (int j = 0; j < n + reach - 1; ++j)
            even[j] = in[2 * j];

        for (int j = 0; j < n + centreIndex; ++j)
            odd[j] = in[2 * j + 1];

        for (int i = 0; i < n; ++i)
            sum[i] = d.centre * odd[i + centreIndex];

        for (int k = 0; k < Design::numOdd; ++k)
        {
            const auto w = d.odd[(size_t) k];
            const auto* before = even + centreIndex - k;
            const auto* after = even + centreIndex + 1 + k;

            for (int i = 0; i < n; ++i)
                sum[i] += w * (before[i] + after[i]);
        }

        std::copy (sum, sum + n, out + first);
    }
}

void HalfBandDecimator::decimateAdding (const float* even, const float* odd, float* out, int numOut) noexcept
{
    using namespace HalfBandDecimatorDetail;
    static_assert (oddHistory == Design::numOdd * 2 - 1 && evenHistory == Design::numOdd - 1);
    const auto& d = design();
    float sum[tile];

    // Centred on stream sample 2i - 2 evenHistory, an even one; its neighbours at odd
    // distances 2k + 1 are odd[i - evenHistory - 1 - k] and odd[i - evenHistory + k].
    for (int first = 0; first < numOut; first += tile)
    {
        const auto n = juce::jmin (tile, numOut - first);
        const auto* centres = even + first - evenHistory;

        for (int i = 0; i < n; ++i)
            sum[i] = d.centre * centres[i];

        for (int k = 0; k < Design::numOdd; ++k)
        {
            const auto w = d.odd[(size_t) k];
            const auto* before = odd + first - evenHistory - 1 - k;
            const auto* after = odd + first - evenHistory + k;

            for (int i = 0; i < n; ++i)
                sum[i] += w * (before[i] + after[i]);
        }

        for (int i = 0; i < n; ++i)
            out[first + i] += sum[i];
    }
}

void HalfBandDecimator::interpolateHalfway (const float* in, float* out, int count) noexcept
{
    // The odd taps, doubled, weigh the neighbours at distances 1/2, 3/2 ... on either side.
    using namespace HalfBandDecimatorDetail;
    const auto& d = design();
    float sum[tile];

    for (int first = 0; first < count; first += tile)
    {
        const auto n = juce::jmin (tile, count - first);
        std::fill (sum, sum + n, 0.0f);

        for (int k = 0; k < Design::numOdd; ++k)
        {
            const auto w = d.odd[(size_t) k];
            const auto* before = in + first - k;
            const auto* after = in + first + 1 + k;

            for (int i = 0; i < n; ++i)
                sum[i] += w * (before[i] + after[i]);
        }

        for (int i = 0; i < n; ++i)
            out[first + i] = 2.0f * sum[i];
    }
}

const std::array<float, HalfBandDecimator::numTaps>& HalfBandDecimator::taps() noexcept
{
    return HalfBandDecimatorDetail::design().all;
}

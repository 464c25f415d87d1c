/*
 * Reduces a magnitude spectrum to mel-spaced triangular sums through a precomputed table.
 * prepare() chains the band edges, turns each pair into a bin range with spanOf() and stores the
 * weights of all bands back to back. apply() walks those runs by stored bin number, so its
 * magnitudes must match the half size last prepared.
 */
#include "MelBandTable.h"

#include "framework/globals.h"

#include <algorithm>
#include <cmath>

float MelBandTable::Span::weightAt (float hz) const noexcept
{
    return 1.0f - std::abs (lowerEdge - hz) / width;
}

// Rounds inwards. With edges 100 and 150 Hz, nyquist 24000 and half 1024, bins lie about 23.4 Hz
// apart and the reach of 50 to 150 Hz gives bins 3 to 6; edges 100 and 105 give first 5 and last
// 4, so no bin.
MelBandTable::Span MelBandTable::spanOf (float lowerEdge, float upperEdge, float nyquist, int half) noexcept
{
    Span span;
    span.lowerEdge = lowerEdge;
    span.width = upperEdge - lowerEdge;
    span.first = (int) std::ceil ((lowerEdge - span.width) / nyquist * (float) half);
    span.last = (int) std::floor ((lowerEdge + span.width) / nyquist * (float) half);
    return span;
}

void MelBandTable::prepare (int bandCount, float rate, int halfSize)
{
    if (bandCount == numBands && rate == sampleRate && halfSize == half)
        return;

    numBands = bandCount;
    sampleRate = rate;
    half = halfSize;
    bands.clear();
    weights.clear();

    if (numBands <= 0 || sampleRate <= 0.0f)
        return;   // nothing to write

    bands.resize ((size_t) numBands);

    const auto nyquist = sampleRate / 2.0f;
    auto upper = SpectrumRange::convertSpectrumFullRange_Mel (20.0f, 20000.0f, 0.0f);

    for (int b = 0; b < numBands; ++b)
    {
        const auto lower = upper;
        upper = SpectrumRange::convertSpectrumFullRange_Mel (20.0f, 20000.0f, (float) (b + 1) / (float) numBands);
        const auto span = spanOf (lower, upper, nyquist, half);
        auto& band = bands[(size_t) b];

        band.reachesNoBin = span.reachesNoBin();
        // An index, not a pointer, because weights may reallocate as later bands grow it.
        band.firstWeight = (int) weights.size();

        // Only bins strictly inside the triangle count.
        for (int j = std::max (0, span.first); j <= std::min (span.last, half); ++j)
        {
            const auto weight = span.weightAt (nyquist * (float) j / (float) half);

            if (weight <= 0.0f)
                continue;

            if (band.numBins == 0)
                band.firstBin = j;

            // One run from the first bin inside to the last; a gap (none arises from a
            // triangle, but rounding is not trusted here) is a zero weight.
            band.numBins = j - band.firstBin + 1;
            // The last slot now belongs to bin j: with firstWeight 10 and firstBin 3, bin 4 makes
            // the size 12 and fills index 11.
            weights.resize ((size_t) (band.firstWeight + band.numBins), 0.0f);
            weights.back() = weight;
        }
    }
}

void MelBandTable::apply (const float* magnitudes, float* result, bool logScale) const noexcept
{
    if (magnitudes == nullptr || result == nullptr)
        return;

    for (int b = 0; b < (int) bands.size(); ++b)
    {
        const auto& band = bands[(size_t) b];

        if (band.reachesNoBin)
        {
            result[b] = -1.0f;   // readers skip the band
            continue;
        }

        const auto* w = weights.data() + band.firstWeight;
        const auto* m = magnitudes + band.firstBin;
        float value = 0.0f;

        for (int i = 0; i < band.numBins; ++i)
            value += w[i] * m[i];

        // Adding 1 maps a silent band to 0, so non-negative magnitudes never yield the -1 marker.
        result[b] = logScale ? std::log10 (value + 1.0f) : value;
    }
}

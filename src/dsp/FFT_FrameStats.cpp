// The statistics a frame keeps of its arrays: general and time statistics of a value array, and
// the spectrum statistics of a complex spectrum's magnitudes.

#include "FFT_Frame.h"

namespace
{
    /** Kahan summation: the spectra summed here span many orders of magnitude. */
    struct CompensatedSum
    {
        // compensation holds what rounding added to the sum beyond the true value, negative when
        // something was lost; the next add() takes it off its own term.
        double sum = 0.0, compensation = 0.0;

        void add (double x) noexcept
        {
            const auto y = x - compensation;
            const auto t = sum + y;
            // Adding 1 to 1e16 leaves the sum unchanged and compensation at -1; the next 1 then
            // enters as 2, which the sum can hold. Compiler options that let floating-point terms
            // be reordered would cancel this to 0.
            compensation = (t - sum) - y;
            sum = t;
        }
    };

    float levelDb (double norm, int count) noexcept
    {
        // A norm of 0.5 over 10 values gives 0.1, so -20 dB. Zero must not reach the logarithm,
        // and no level goes below -100.
        const auto argument = count > 0 ? 2.0 * norm / (double) count : 0.0;
        return argument > 0.0 ? (float) juce::jmax (-100.0, 20.0 * std::log10 (argument)) : -100.0f;
    }

    // Divides by the count, not by count - 1: the values 1 and 3 have sum 4 and squares 10, so (10
    // - 16 / 2) / 2 = 1.
    double varianceOf (const CompensatedSum& sum, const CompensatedSum& squares, int count) noexcept
    {
        if (count <= 0)
            return 0.0;

        // Rounding can take a variance of equal values a hair below zero.
        return juce::jmax (0.0, (squares.sum - sum.sum * sum.sum / count) / count);
    }
}

// Takes three passes because each needs the result of the one before: the centre, then the spread
// around it, then the sums within that spread. For 0, 3, 1 the centre is 5 / 4 = 1.25 and the
// spread 1.5 / 4 = 0.375, so only index 1 lies inside and sumInSpread is 3. An empty array gives
// indices of -1, levels and flatness of -100 and zeros elsewhere; the time fields are not touched.
float FFT_Frame::refreshStats (const juce::Array<float>& values, FrameStats& stats)
{
    const auto n = values.size();
    const auto* x = values.getRawDataPointer();

    CompensatedSum sum, squares;
    double energy = 0.0, positiveEnergy = 0.0, absoluteSum = 0.0, weightedAbsolute = 0.0, weightedEnergy = 0.0;
    stats.maximumIndex = stats.minimumIndex = -1.0f;
    stats.maximum = stats.minimum = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        const auto v = (double) x[i];
        sum.add (v);
        squares.add (v * v);
        energy += v * v;
        positiveEnergy += v > 0.0 ? v * v : 0.0;
        absoluteSum += std::abs (v);
        weightedAbsolute += i * std::abs (v);
        weightedEnergy += i * v * v;

        // The first value seeds both extremes, so an all-negative array reports its true maximum
        // instead of 0. Equal extremes keep the lowest index.
        if (i == 0 || x[i] > stats.maximum)  { stats.maximum = x[i]; stats.maximumIndex = (float) i; }
        if (i == 0 || x[i] < stats.minimum)  { stats.minimum = x[i]; stats.minimumIndex = (float) i; }
    }

    const auto variance = varianceOf (sum, squares, n);
    const auto deviation = std::sqrt (variance);
    const auto centre = absoluteSum > 0.0 ? weightedAbsolute / absoluteSum : 0.0;
    const auto energyCentre = energy > 0.0 ? weightedEnergy / energy : 0.0;

    double spreadSum = 0.0, energySpreadSum = 0.0, logPowerSum = 0.0, absoluteDeviation = 0.0;
    const auto mean = n > 0 ? sum.sum / n : 0.0;

    for (int i = 0; i < n; ++i)
    {
        const auto v = (double) x[i];
        spreadSum += std::abs ((centre - i) * v);
        energySpreadSum += std::abs (v * v * (energyCentre - i));
        // A zero value adds minus infinity, which stays in the sum and which exp() below turns
        // into 0.
        logPowerSum += std::log (v * v);
        absoluteDeviation += std::abs (v - mean);
    }

    const auto spread = absoluteSum > 0.0 ? spreadSum / absoluteSum : 0.0;
    double inSpread = 0.0, energyInSpread = 0.0;

    for (int i = 0; i < n; ++i)
    {
        if (std::abs (centre - i) <= spread)
        {
            inSpread += x[i];
            energyInSpread += (double) x[i] * x[i];
        }
    }

    auto flatness = -100.0;

    // A single non-zero value has no spread and keeps -100. For 1 and 3 the powers 1 and 9 have
    // the means 3 and 5, so the ratio 0.6 gives about -4.4 dB.
    if (spread != 0.0 && energy != 0.0)
    {
        // The geometric over the arithmetic mean of the powers; a zero value makes it 0.
        const auto ratio = std::exp (logPowerSum / n) / (energy / n);
        flatness = ratio > 0.0 ? juce::jmax (-100.0, 20.0 * std::log10 (ratio)) : -100.0;
    }

    stats.sum = (float) sum.sum;
    stats.norm = (float) std::sqrt (energy);
    stats.level = levelDb (std::sqrt (energy), n);
    stats.positiveLevel = levelDb (std::sqrt (positiveEnergy), n);
    stats.energy = (float) energy;
    stats.variance = (float) variance;
    stats.deviation = (float) deviation;
    stats.centre = (float) centre;
    stats.spread = (float) spread;
    stats.sumInSpread = (float) inSpread;
    stats.energyCentre = (float) energyCentre;
    stats.energySpread = energy > 0.0 ? (float) (energySpreadSum / energy) : 0.0f;
    stats.energyInSpread = (float) energyInSpread;
    stats.flatness = (float) flatness;
    // The mean absolute deviation as a part of the standard deviation, so scaling all values by
    // the same factor does not change it.
    stats.meanDeviation = deviation > 0.0 ? (float) (absoluteDeviation / deviation / n) : 0.0f;

    return stats.flatness;
}

// Writes the three time fields only, so it can share a FrameStats with refreshStats in either
// order.
void FFT_Frame::refreshTimeStats (const juce::Array<float>& values, FrameStats& stats)
{
    CompensatedSum sum, squares;
    for (const auto v : values)
    {
        sum.add (v);
        squares.add ((double) v * v);
    }

    stats.timeSum = (float) sum.sum;
    stats.timeEnergy = (float) squares.sum;
    stats.timeDeviation = (float) std::sqrt (varianceOf (sum, squares, values.size()));
}

void FFT_Frame::refreshSpectrumStats (const juce::Array<std::complex<float>>& values, FrameStats& stats) const
{
    // The range comes from this frame's resolution, not from the length of values; magnitudeAt
    // supplies 0 where values is shorter.
    const auto half = getResolution() / 2;

    const auto magnitudeAt = [&values] (int i)
    {
        return i < values.size() ? (double) std::abs (values.getUnchecked (i)) : 0.0;
    };

    CompensatedSum sum, squares;
    double energy = 0.0, maximum = 0.0;
    int maximumIndex = 0;

    for (int i = 0; i < half; ++i)
    {
        const auto m = magnitudeAt (i);
        sum.add (m);
        squares.add (m * m);
        energy += m * m;

        if (m > maximum)
        {
            maximum = m;
            maximumIndex = i;
        }
    }

    const auto variance = varianceOf (sum, squares, half);
    stats.variance = (float) variance;
    stats.deviation = (float) std::sqrt (variance);
    // The mean magnitude times half the length of values. When values has N entries this is the
    // plain sum; with 2N entries it is doubled.
    stats.sum = half > 0 ? (float) (sum.sum / half * (values.size() / 2)) : 0.0f;
    stats.energy = (float) energy;
    stats.norm = (float) std::sqrt (energy);
    stats.maximum = (float) maximum;
    stats.maximumIndex = (float) maximumIndex;

    // Where the running sum of magnitudes passes a quarter, half, three quarters and all of
    // the norm; one point per bin at most, the lowest still open first (0: not yet reached).
    const double norm = stats.norm;
    const double fractions[] { 0.25, 0.5, 0.75, 1.0 };
    int points[] { 0, 0, 0, 0 };
    double running = 0.0;

    // Runs over all of values, not just the half that the norm was taken from. For eight
    // magnitudes of 1 and N = 8 the norm is 2 and the points become 1, 2, 3 and 4, so the centre
    // is 2 and the spread 1.
    for (int i = 0; i < (half > 0 ? values.size() : 0); ++i)
    {
        running += magnitudeAt (i);

        for (int q = 0; q < 4; ++q)
        {
            if (points[q] != 0)
                continue;

            // Index 0 also means open, so a threshold already met at bin 0 is taken again at bin
            // 1.
            if (running >= fractions[q] * norm)
                points[q] = i;

            break;
        }
    }

    stats.centre = (float) points[1];
    // The inner points cancel out of these four steps, which leaves a quarter of points[3].
    stats.spread = 0.25f * (float) points[0] + 0.25f * (float) (points[1] - points[0])
                 + 0.25f * (float) (points[2] - points[1]) + 0.25f * (float) (points[3] - points[2]);
}

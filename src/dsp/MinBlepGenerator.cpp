#include "MinBlepGenerator.h"
#include "SimpleResampler.h"

#include <complex>
#include <vector>

namespace
{
    using Complex = std::complex<double>;

    /** Direct discrete Fourier transform; inverse without the 1/n scale. The table is built
        once per process from 161 points, so the n² cost does not matter. */
    std::vector<Complex> directTransform (const std::vector<Complex>& input, bool inverse)
    {
        const auto n = input.size();
        const auto sign = inverse ? 1.0 : -1.0;
        std::vector<Complex> output (n);

        for (size_t k = 0; k < n; ++k)
        {
            Complex sum;

            for (size_t i = 0; i < n; ++i)
            {
                const auto angle = sign * juce::MathConstants<double>::twoPi * (double) ((k * i) % n) / (double) n;
                sum += input[i] * Complex (std::cos (angle), std::sin (angle));
            }

            output[k] = sum;
        }

        return output;
    }
}

//==============================================================================
void MinBlepGenerator::RealCepstrum (int n, const float* signal, float* cepstrum)
{
    std::vector<Complex> values (signal, signal + n);
    auto spectrum = directTransform (values, false);

    // A bin of exactly zero magnitude would give -inf; the floor keeps it finite and far
    // below anything that shapes the step.
    for (auto& bin : spectrum)
        bin = std::log (std::max (std::abs (bin), 1.0e-30));

    const auto result = directTransform (spectrum, true);

    for (int i = 0; i < n; ++i)
        cepstrum[i] = (float) (result[(size_t) i].real() / n);
}

void MinBlepGenerator::MinimumPhase (int n, const float* cepstrum, float* result)
{
    // Folding the cepstrum onto its causal half gives the minimum-phase counterpart of the
    // same magnitude spectrum.
    std::vector<Complex> folded ((size_t) n);
    const auto half = n / 2;
    folded[0] = cepstrum[0];

    for (int i = 1; i < half; ++i)
        folded[(size_t) i] = 2.0 * cepstrum[i];

    if (n % 2 == 0)
        folded[(size_t) half] = cepstrum[half];

    auto spectrum = directTransform (folded, false);

    for (auto& bin : spectrum)
        bin = std::exp (bin);

    const auto impulse = directTransform (spectrum, true);

    for (int i = 0; i < n; ++i)
        result[i] = (float) (impulse[(size_t) i].real() / n);
}

juce::Array<float> MinBlepGenerator::buildBlep()
{
    const auto n = (int) (2 * zeroCrossings * overSampling) + 1;
    std::vector<float> sinc ((size_t) n), cepstrum ((size_t) n), impulse ((size_t) n);

    for (int i = 0; i < n; ++i)
    {
        const auto x = -0.9 * zeroCrossings + i * 1.8 * zeroCrossings / (n - 1);
        const auto piX = juce::MathConstants<double>::pi * x;
        const auto window = 0.42 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (n - 1))
                                 + 0.08 * std::cos (2.0 * juce::MathConstants<double>::twoPi * i / (n - 1));

        sinc[(size_t) i] = (float) ((piX == 0.0 ? 1.0 : std::sin (piX) / piX) * window);
    }

    RealCepstrum (n, sinc.data(), cepstrum.data());
    MinimumPhase (n, cepstrum.data(), impulse.data());

    juce::Array<float> table;
    table.resize (n);

    double sum = 0.0;

    for (int i = 0; i < n; ++i)
    {
        sum += impulse[(size_t) i];
        table.set (i, (float) sum);
    }

    const auto last = table.getLast();

    for (auto& value : table)
        value /= last;

    // The negated difference between the band-limited and the ideal step: 1 at the step,
    // falling towards 0 as the band-limited step reaches its new level.
    const auto first = table.getFirst();

    for (auto& value : table)
        value = 1.0f + first - value;

    // Fade the tail to zero so the correction ends without a step of its own; the factor is
    // held at 0 where the ramp would turn negative.
    const auto fadeLength = (float) n / 10.0f;

    for (int m = 0; (float) m < fadeLength; ++m)
    {
        const auto index = (int) std::floor ((float) n - fadeLength + (float) m);
        table.getReference (index) *= juce::jmax (0.0f, 1.0f - (float) m / (fadeLength - 1.0f));
    }

    return table;
}

const juce::Array<float>& MinBlepGenerator::getStepTable()
{
    // Built once, on first use, safely even when generators are first made on two threads.
    static const juce::Array<float> table = buildBlep();
    return table;
}

juce::Array<float> MinBlepGenerator::getMinBlepArray()
{
    return getStepTable();
}

//==============================================================================
MinBlepGenerator::MinBlepGenerator()
{
    currentActiveBleps.ensureStorageAllocated (maxActiveBleps + 1);

    // The unstretched table does not match the band limit, so nothing renders until the
    // owner sets one.
    const auto& table = getStepTable();
    filteredMinBlep.setSize (1, table.size());
    filteredMinBlep.copyFrom (0, 0, table.begin(), table.size());
}

int MinBlepGenerator::expectedStretchedLength() const noexcept
{
    const auto speed = limitingFreq * 0.5f * overSampling;
    return (int) std::floor ((float) getStepTable().size() / speed);
}

void MinBlepGenerator::setLimitingFreq (float fraction)
{
    limitingFreq = juce::jlimit (0.001f, 1.0f, fraction);
    filterBlep();
}

void MinBlepGenerator::filterBlep()
{
    const auto& table = getStepTable();
    const auto speed = limitingFreq * 0.5f * overSampling;
    const auto length = expectedStretchedLength();

    filteredMinBlep.setSize (1, length);
    filteredMinBlep.clear();

    // The resampler reads the table as a signal starting at 0, so its filters (pre-filter when
    // shrinking the table, post-filter when stretching it) give the band limit.
    juce::Array<float> shifted (table);

    for (auto& value : shifted)
        value -= 1.0f;

    juce::Array<float> speeds;
    speeds.insertMultiple (0, speed, length);

    SimpleResampler resampler;
    resampler.reset (0.0f);

    auto* stretched = filteredMinBlep.getWritePointer (0);
    resampler.resample (stretched, shifted.begin(), shifted.size(), 0.0f, speeds, false);

    juce::FloatVectorOperations::add (stretched, 1.0f, length);

    if (std::isnan (filteredMinBlep.getRMSLevel (0, 0, length)))
        filteredMinBlep.clear();
}

//==============================================================================
void MinBlepGenerator::addBlep (BlepOffset blep)
{
    const juce::ScopedLock lock (currentActiveBleps.getLock());

    if (currentActiveBleps.size() >= maxActiveBleps)
        return;

    blep.scale = overSampling * limitingFreq;
    currentActiveBleps.add (blep);
}

void MinBlepGenerator::addBlepArray (const juce::Array<BlepOffset>& bleps)
{
    currentActiveBleps.addArray (bleps);
}

juce::Array<MinBlepGenerator::BlepOffset> MinBlepGenerator::getNextBleps()
{
    const juce::ScopedLock lock (currentActiveBleps.getLock());

    juce::Array<BlepOffset> bleps;
    bleps.addArray (currentActiveBleps);
    currentActiveBleps.clearQuick();
    return bleps;
}

void MinBlepGenerator::clear()
{
    currentActiveBleps.clearQuick();
}

bool MinBlepGenerator::isClear() const
{
    const juce::ScopedLock lock (currentActiveBleps.getLock());
    return currentActiveBleps.isEmpty();
}

void MinBlepGenerator::processBlock (float* samples, int numSamples)
{
    process_currentBleps (samples, numSamples);
}

void MinBlepGenerator::process_currentBleps (float* samples, int numSamples)
{
    const auto length = filteredMinBlep.getNumSamples();
    const auto* table = filteredMinBlep.getReadPointer (0);
    const auto& lock = currentActiveBleps.getLock();

    for (int b = currentActiveBleps.size() - 1; b >= 0; --b)
    {
        BlepOffset blep;

        {
            const juce::ScopedLock sl (lock);

            // A step cleared meanwhile from another thread renders nothing.
            if (b < currentActiveBleps.size())
                blep = currentActiveBleps.getReference (b);
        }

        if (blep.offset + (float) numSamples < 0.0f)
        {
            const juce::ScopedLock sl (lock);

            if (b < currentActiveBleps.size())
                currentActiveBleps.getReference (b).offset += (float) numSamples;

            continue;
        }

        // A table of another length than the band limit asks for is not this generator's
        // stretched table (never set, or being stretched anew): nothing fits it.
        if (length != expectedStretchedLength())
            return;

        if (blep.magnitude != 0.0f)
        {
            for (int t = 0; t < numSamples; ++t)
            {
                const auto position = blep.offset + (float) t;

                if (position < 0.0f)
                    continue;

                if (position >= (float) length)
                    break;

                const auto index = (int) position;
                const auto fraction = position - (float) index;
                const auto value = table[index];
                const auto next = index + 1 < length ? table[index + 1] : value;

                samples[t] += blep.magnitude * (value + fraction * (next - value));
            }
        }

        const juce::ScopedLock sl (lock);

        if (b < currentActiveBleps.size())
        {
            if (blep.offset + (float) numSamples > (float) length)
                currentActiveBleps.remove (b);
            else
                currentActiveBleps.getReference (b).offset += (float) numSamples;
        }
    }
}

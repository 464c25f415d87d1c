#include "FilterBand.h"

#include <complex>

namespace
{
    bool allFinite (const FilterBand::Coefficients& values) noexcept
    {
        // Every voice's filter publishes a design in most control blocks: one test of all five
        // rather than a search that stops at the first.
        auto finite = true;
        for (const auto v : values)
            finite &= std::isfinite (v);

        return finite;
    }

    template <typename T>
    FilterBand::Coefficients normalise (const std::array<T, 6>& raw) noexcept
    {
        // In the design's own precision, as JUCE's coefficient sets do, then widened.
        const auto a0 = raw[3];
        const auto inverse = a0 != T() ? T (1) / a0 : T();

        return { (double) (raw[0] * inverse), (double) (raw[1] * inverse), (double) (raw[2] * inverse),
                 (double) (raw[4] * inverse), (double) (raw[5] * inverse) };
    }
}

bool FilterBand::isValidOrder (int value) noexcept
{
    return value == 1 || value == 2 || value == 4 || value == 8;
}

int FilterBand::validOrder (int value) noexcept
{
    return isValidOrder (value) ? value : defaultOrder;
}

namespace
{
    constexpr auto noDesign = std::numeric_limits<double>::quiet_NaN();
    const FilterBand::Coefficients invalidDesign { noDesign, noDesign, noDesign, noDesign, noDesign };

    // What JUCE's designs take for granted; outside it they assert or divide by zero.
    template <typename T>
    bool canDesign (double sampleRate, T frequency, T q) noexcept
    {
        return sampleRate > 0.0 && frequency > T() && (double) frequency < sampleRate * 0.5 && q > T();
    }
}

template <typename T>
FilterBand::Coefficients FilterBand::designStage (int type, double sampleRate, T frequency, T q, T gainPerStage) noexcept
{
    using Maker = juce::dsp::IIR::ArrayCoefficients<T>;

    const auto shape = validFilterType (type);
    const auto usesGain = shape == lowShelf || shape == highShelf || shape == peak || shape == peakAlt;
    if (! canDesign (sampleRate, frequency, q) || (usesGain && ! (gainPerStage > T())))
        return invalidDesign;   // not finite, so publish() refuses it

    switch (shape)
    {
        case lowPass:   return normalise (Maker::makeLowPass (sampleRate, frequency, q));
        case highPass:  return normalise (Maker::makeHighPass (sampleRate, frequency, q));
        case bandPass:  return normalise (Maker::makeBandPass (sampleRate, frequency, q));
        case notch:     return normalise (Maker::makeNotch (sampleRate, frequency, q));
        case lowShelf:  return normalise (Maker::makeLowShelf (sampleRate, frequency, q, gainPerStage));
        case highShelf: return normalise (Maker::makeHighShelf (sampleRate, frequency, q, gainPerStage));
        case peak:
        case peakAlt:
        default:        return normalise (Maker::makePeakFilter (sampleRate, frequency, q, gainPerStage));
    }
}

template <typename T>
FilterBand::Coefficients FilterBand::designAllPass (double sampleRate, T frequency, T q) noexcept
{
    if (! canDesign (sampleRate, frequency, q))
        return invalidDesign;

    return normalise (juce::dsp::IIR::ArrayCoefficients<T>::makeAllPass (sampleRate, frequency, q));
}

template <typename T>
void FilterBand::designStageAndAllPass (int type, double sampleRate, T frequency, T q, T gainPerStage,
                                        Coefficients& filter, Coefficients& allPass) noexcept
{
    filter = designStage<T> (type, sampleRate, frequency, q, gainPerStage);

    if (validFilterType (type) != lowPass)
    {
        allPass = designAllPass<T> (sampleRate, frequency, q);
        return;
    }

    // A low-pass's a1 is the all-pass's b1 (and a1), its a2 the all-pass's b0 (and b2's mirror,
    // a2): both come from the same n = 1 / tan (pi f / rate), Q and c1, and both are normalised
    // by an a0 of 1. An invalid low-pass leaves the all-pass invalid too, as designing it would.
    allPass = allFinite (filter) ? Coefficients { filter[4], filter[3], 1.0, filter[3], filter[4] } : invalidDesign;
}

template FilterBand::Coefficients FilterBand::designStage<float> (int, double, float, float, float) noexcept;
template FilterBand::Coefficients FilterBand::designStage<double> (int, double, double, double, double) noexcept;
template FilterBand::Coefficients FilterBand::designAllPass<float> (double, float, float) noexcept;
template FilterBand::Coefficients FilterBand::designAllPass<double> (double, double, double) noexcept;
template void FilterBand::designStageAndAllPass<float> (int, double, float, float, float, Coefficients&, Coefficients&) noexcept;
template void FilterBand::designStageAndAllPass<double> (int, double, double, double, double, Coefficients&, Coefficients&) noexcept;

//==============================================================================
FilterBand::FilterBand()
{
    reset (44100.0f);
}

void FilterBand::reset (float sampleRate)
{
    requestedGlideLength.store ((int) (sampleRate / 100.0f), std::memory_order_relaxed);
    glideRetimeRequests.fetch_add (1, std::memory_order_release);
}

void FilterBand::rebuildFilterCascades (float sampleRate, float frequency, float q, float gain)
{
    if (! (sampleRate > 0.0f))
        return;

    enabled = true;
    set = true;
    freqSmoother.setCurrentAndTargetValue (frequency);
    gainSmoother.setCurrentAndTargetValue (gain);
    qSmoother.setCurrentAndTargetValue (q);

    // A negative Q would design a filter with negative damping, which never settles.
    if (! (frequency > 0.0f) || ! (q > 0.0f))
        return;

    const juce::ScopedLock lock (bandLock);

    const auto stages = validOrder (order);
    const auto gainPerStage = std::pow (gain, 1.0f / (float) stages);

    // Below Nyquist as well, for rates under 40 kHz, where 20 kHz would fold the design over.
    const auto highest = juce::jmin (20000.0f, 0.499f * sampleRate);
    const auto designFrequency = juce::jlimit (20.0f, highest, frequency);

    publish (designStage<float> (filterType, sampleRate, designFrequency, q, gainPerStage),
             designAllPass<float> (sampleRate, designFrequency, q));
}

void FilterBand::setDesign (const Coefficients& filter, const Coefficients& allPass)
{
    const juce::ScopedLock lock (bandLock);
    publish (filter, allPass);
}

void FilterBand::jumpToDesign (const Coefficients& filter, const Coefficients& allPass) noexcept
{
    if (! allFinite (filter) || ! allFinite (allPass))
        return;

    {
        const juce::ScopedTryLock sl (bandLock);
        if (sl.isLocked())
            publish (filter, allPass);
    }

    // Whatever was published before is taken up first, so that it cannot glide the band away
    // from this design in the next block.
    adoptPublishedChanges();
    stageFilters.jumpTo (filter);
    allPassFilters.jumpTo (allPass);
    allPassTargetsPending = false;
}

void FilterBand::publish (const Coefficients& filter, const Coefficients& allPass)
{
    // A gain of 0 on a peak, for one, divides by zero; such a set would leave the filter
    // states not-a-number for good.
    if (! allFinite (filter) || ! allFinite (allPass))
        return;

    designedFilter = filter;
    designedAllPass = allPass;

    SeqLockedArray<10>::Values both;
    for (size_t k = 0; k < filter.size(); ++k)
    {
        both[k] = filter[k];
        both[k + filter.size()] = allPass[k];
    }

    publishedDesign.write (both);

    // Released after the design it announces (a plain store: every voice's filter publishes
    // in most control blocks, where a locked exchange would cost more than the rest).
    responseDirty.store (true, std::memory_order_release);
}

void FilterBand::adoptPublishedChanges() noexcept
{
    const auto retimes = glideRetimeRequests.load (std::memory_order_acquire);

    if (retimes != adoptedRetimeRequests)
    {
        adoptedRetimeRequests = retimes;
        const auto length = requestedGlideLength.load (std::memory_order_relaxed);
        stageFilters.setGlideLength (length);
        allPassFilters.setGlideLength (length);
    }

    SeqLockedArray<10>::Values both;

    if (publishedDesign.readIfNewer (adoptedDesign, both))
    {
        Coefficients filter;
        std::copy (both.begin(), both.begin() + 5, filter.begin());
        std::copy (both.begin() + 5, both.end(), allPassTargets.begin());

        stageFilters.setTargets (filter);
        allPassTargetsPending = true;
    }
}

void FilterBand::process (juce::AudioBuffer<float>& buffer) noexcept
{
    adoptPublishedChanges();

    if (enabled && set)
        runCascade (stageFilters, buffer);
}

void FilterBand::process_phaseOnly (juce::AudioBuffer<float>& buffer) noexcept
{
    adoptPublishedChanges();

    // The all-pass takes up its design only where it runs: a band that only filters (every
    // voice's) saves retargeting a cascade it never plays.
    if (allPassTargetsPending)
    {
        allPassFilters.setTargets (allPassTargets);
        allPassTargetsPending = false;
    }

    runCascade (allPassFilters, buffer);
}

void FilterBand::runCascade (GlidingBiquadCascade& cascade, juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (preparedChannels, buffer.getNumChannels());
    const auto left = numChannels > 0 && use_L.load();
    const auto right = numChannels > 1 && use_R.load();

    const auto stages = validOrder (order);
    auto* const* writable = buffer.getArrayOfWritePointers();

    // Counted as it goes rather than beforehand: nearly every call (a voice's piece) is one.
    for (int start = 0; start < numSamples;)
    {
        const auto length = juce::jmin (maxPieceFrames, numSamples - start);
        float* const channels[preparedChannels] { left ? writable[0] + start : nullptr,
                                                  right ? writable[1] + start : nullptr };

        cascade.process (channels, length, stages, left, right);
        start += length;
    }
}

juce::Range<float> FilterBand::getMaxQRange() const noexcept
{
    const auto type = validFilterType (filterType);

    if (type == lowPass || type == highPass)
        return { 0.1f, 12.0f / (float) validOrder (order) };

    return { 0.1f, 12.0f };
}

FilterBand::Coefficients FilterBand::getDesignedCoefficients() const
{
    const juce::ScopedLock lock (bandLock);
    return designedFilter;
}

double FilterBand::getMagnitudeForFrequency (double frequency, double sampleRate) const
{
    const auto c = getDesignedCoefficients();
    const auto z = std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency / sampleRate);   // e^-jw

    const auto numerator = c[0] + z * (c[1] + z * c[2]);
    const auto denominator = 1.0 + z * (c[3] + z * c[4]);
    const auto stage = std::abs (numerator) / std::abs (denominator);

    return std::pow (stage, validOrder (order));
}

void FilterBand::getMagnitudes (const double* cosW, const double* cos2W, double* magnitudes, int n) const
{
    const auto c = getDesignedCoefficients();
    const auto stages = validOrder (order);

    // |b0 + b1 z + b2 z^2|^2 on the unit circle, and the same for 1 + a1 z + a2 z^2.
    const auto n0 = c[0] * c[0] + c[1] * c[1] + c[2] * c[2], n1 = 2.0 * (c[0] * c[1] + c[1] * c[2]), n2 = 2.0 * c[0] * c[2];
    const auto d0 = 1.0 + c[3] * c[3] + c[4] * c[4], d1 = 2.0 * (c[3] + c[3] * c[4]), d2 = 2.0 * c[4];

    for (int i = 0; i < n; ++i)
    {
        const auto numerator = juce::jmax (0.0, n0 + n1 * cosW[i] + n2 * cos2W[i]);
        const auto denominator = d0 + d1 * cosW[i] + d2 * cos2W[i];
        const auto stage = std::sqrt (numerator / denominator);

        auto magnitude = stage;
        for (int s = 1; s < stages; ++s)
            magnitude *= stage;
        magnitudes[i] = magnitude;
    }
}

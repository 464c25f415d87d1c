/*
 * Peels the bands off from the bottom up: each crossover takes the low side of what is left, and
 * the all-passed remainder minus that low side goes on to the next. The constructor creates and
 * enables the filters, setCrossover gives one crossover and its matching all-passes their design,
 * and split runs them in place in the caller's band buffers.
 */
#include "LinkwitzRileyBands.h"

namespace
{
    // Two Butterworth stages on a crossover's low side: a fourth-order Linkwitz-Riley edge.
    constexpr double butterworthQ = 0.70710678118654752;
    constexpr int stagesPerEdge = 2;

    // The all-passes keep the default shape: their designs are set whole, never by shape.
    void switchOn (FilterBand& band, int order, int type = FilterBand::defaultFilterType)
    {
        band.filterType = type;
        band.order = order;
        band.enabled = true;
        band.set = true;
    }

    void copyStereo (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination) noexcept
    {
        const auto n = destination.getNumSamples();
        const auto rightSource = source.getNumChannels() > 1 ? 1 : 0;

        destination.copyFrom (0, 0, source, 0, 0, n);
        destination.copyFrom (1, 0, source, rightSource, 0, n);
    }
}

LinkwitzRileyBands::LinkwitzRileyBands (int bands)
    : numBands (juce::jlimit (2, maxBands, bands))
{
    for (int k = 0; k < numBands - 1; ++k)
    {
        auto* crossover = crossovers.add (new Crossover());
        switchOn (crossover->lowPass, stagesPerEdge, FilterBand::lowPass);
        switchOn (crossover->allPass, 1);
    }

    for (int i = 0; i < (numBands - 1) * (numBands - 2) / 2; ++i)
        switchOn (*allPasses.add (new FilterBand()), 1);
}

// The all-passes lie in one row, band by band, and each band has one fewer than the band before.
// With four bands, band 0 owns entries 0 and 1 (crossovers 1 and 2) and band 1 owns entry 2
// (crossover 2). crossover must be above band and at most numBands - 2, as the access is
// unchecked.
FilterBand& LinkwitzRileyBands::allPassOf (int band, int crossover) noexcept
{
    const auto firstOfBand = band * (numBands - 2) - band * (band - 1) / 2;
    return *allPasses.getUnchecked (firstOfBand + crossover - band - 1);
}

void LinkwitzRileyBands::reset (double sampleRate)
{
    for (auto* crossover : crossovers)
    {
        crossover->lowPass.reset ((float) sampleRate);
        crossover->allPass.reset ((float) sampleRate);
    }

    for (auto* allPass : allPasses)
        allPass->reset ((float) sampleRate);
}

void LinkwitzRileyBands::setCrossover (int index, double sampleRate, double frequency)
{
    // The negated comparison also refuses a sample rate that is not a number.
    if (! juce::isPositiveAndBelow (index, crossovers.size()) || ! (sampleRate > 0.0))
        return;

    const auto f = juce::jlimit (20.0, juce::jmin (20000.0, 0.499 * sampleRate), frequency);
    const auto allPass = FilterBand::designAllPass<double> (sampleRate, f, butterworthQ);

    auto& crossover = *crossovers.getUnchecked (index);
    crossover.lowPass.setDesign (FilterBand::designStage<double> (FilterBand::lowPass, sampleRate, f, butterworthQ, 1.0), allPass);
    crossover.allPass.setDesign (allPass, allPass);

    // Bands below this crossover were split off before reaching it, so they need the same all-pass
    // design as the crossover itself; with a different one the phases would part and the sum would
    // lose its flat magnitude.
    for (int band = 0; band < index; ++band)
        allPassOf (band, index).setDesign (allPass, allPass);
}

void LinkwitzRileyBands::split (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>* const* bands) noexcept
{
    // The top band holds what is left above each crossover in turn.
    auto& rest = *bands[numBands - 1];
    copyStereo (input, rest);
    const auto n = rest.getNumSamples();

    for (int k = 0; k < numBands - 1; ++k)
    {
        auto& band = *bands[k];
        // The low side has to be copied out before the all-pass overwrites rest, since both
        // filters must see the same signal.
        copyStereo (rest, band);

        auto& crossover = *crossovers.getUnchecked (k);
        crossover.lowPass.process (band);
        crossover.allPass.process (rest);

        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::subtract (rest.getWritePointer (c), band.getReadPointer (c), n);

        for (int higher = k + 1; higher < numBands - 1; ++higher)
            allPassOf (k, higher).process (band);
    }
}

#pragma once

#include "FilterBand.h"

/** Splits a stereo signal into two to four adjacent bands at Linkwitz-Riley crossovers (24 dB
    per octave on either side), so that the bands add up to the input passed through all-passes
    only: at equal band gains the sum has a flat magnitude.

    Crossover k divides band k from band k + 1. Its low side is two Butterworth stages; its high
    side is the crossover's all-pass minus the low side, which is exactly the Linkwitz-Riley
    high-pass, costs one stage instead of two, and keeps the two sides adding up to the all-pass
    at every moment, even while a crossover glides. Band k is the low side of crossover k taken
    from what the lower crossovers left above them; it then runs through the all-pass of every
    higher crossover, the phase which the bands above it get from their own split there. Every
    filter is a FilterBand.

    Threads: one thread, the owner's audio thread (or its preparation, which never overlaps
    it), designs and splits. No other thread touches these filters, so their locks are never
    contended. */
class LinkwitzRileyBands
{
public:
    static constexpr int maxBands = 4;

    /** numBands is limited to 2 … maxBands. */
    explicit LinkwitzRileyBands (int numBands);

    int getNumBands() const noexcept { return numBands; }

    /** Sets the coefficient glides to 10 ms of sampleRate. */
    void reset (double sampleRate);

    /** Designs crossover `index` (0 … numBands - 2) at frequency, limited to 20 Hz … 20 kHz
        and below Nyquist. The filters glide to the new design. */
    void setCrossover (int index, double sampleRate, double frequency);

    /** Writes band k of input into bands[k] for every band. Input channel 0 feeds band channel
        0, and input channel 1 (channel 0 again for a mono input) band channel 1. Every band
        buffer must have two channels and the input's length. */
    void split (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>* const* bands) noexcept;

private:
    struct Crossover
    {
        FilterBand lowPass, allPass;
    };

    const int numBands;
    juce::OwnedArray<Crossover> crossovers;   // numBands - 1

    // For each band k below the top two, in order, the all-passes of crossovers k + 1 … numBands - 2.
    juce::OwnedArray<FilterBand> allPasses;

    FilterBand& allPassOf (int band, int crossover) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinkwitzRileyBands)
};

#pragma once

#include "framework/ControlGrid.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/** The graphic equaliser's bands: the signal cut into adjacent bands at crossovers that add up
    to all-passes, each band scaled by its own gain, and the bands added up again. At equal
    gains the output is the input through all-passes only: its magnitude is flat, whatever the
    edges' steepness.

    Crossover k divides band k from band k + 1. Its low side is two identical second-order
    low-pass sections at the crossover's frequency and q; its high side is the crossover's
    second-order all-pass (same frequency and q) minus the low side, so the two sides add up to
    that all-pass at every moment. At q = 1/sqrt 2 this is the Linkwitz-Riley pair of 24 dB per
    octave on either side; a higher q makes the edges steeper, a lower one gentler. Band k is
    the low side of crossover k taken from what the crossovers below it left above them; the top
    band is what the last crossover leaves above it. The sum of the bands below crossover k
    passes that crossover's all-pass on its way out, which gives it the phase the bands above
    get from their own split there.

    Cost per channel and sample: four second-order sections per crossover (three for the
    lowest), in double precision, the two channels side by side. Every crossover runs whatever
    the gains: a band at a gain of 0 still feeds the bands above it, and rejoins without a
    click when it is raised again.

    Everything here belongs to the audio thread, or to the preparation that never overlaps it.
    Nothing allocates after construction. */
class GraphicEQSplit
{
public:
    /** numBands is at least 1; one band has no crossover and is the input times its gain. */
    explicit GraphicEQSplit (int numBands);

    int getNumBands() const noexcept { return (int) gains.size(); }

    /** Designs crossover k (0 … numBands - 2) at frequency (Hz) and q. A crossover at or above
        Nyquist gives everything to the band below it. States are kept, so a redesign while
        running does not restart the bands. */
    void designCrossover (int k, double sampleRate, double frequency, double q) noexcept;

    /** Gain ramps of numSteps samples from now on; every gain stands at its target. */
    void setRampLength (int numSteps) noexcept;

    /** The gain band k ramps to over the next blocks, in dB (-100 and below is silence). */
    void setTargetDecibels (int band, float dB) noexcept;

    float getCurrentGain (int band) const noexcept { return gains[(size_t) band].getCurrentValue(); }

    /** Equalises channels 0 and 1 (when numChannels is 2) of the first numSamples of buffer in
        place, a segment that starts controlOffset frames into its control block (see
        ControlGrid); each gain moves along a straight line across the control block, which
        its start works out. Should a state ever hold a value that is not finite, the block
        comes out silent and the bands start again from rest: one bad sample never turns into a
        lasting one. */
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, int controlOffset) noexcept;

private:
    /** Normalised transposed direct form II coefficients; the default passes the signal. */
    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    /** A value on each channel, worked on together. */
    struct Pair
    {
        double left = 0.0, right = 0.0;
    };

    /** One section's memory on each channel. */
    struct State
    {
        Pair s1, s2;
    };

    struct Crossover
    {
        Section lowPass, allPass;
        State firstLow, secondLow, restAllPass, sumAllPass;
    };

    static constexpr int chunkLength = 256;

    void processChunk (const float* const* input, float* const* output, int numChannels, int start, int length) noexcept;

    bool statesAreFinite() const noexcept;
    void clearStates() noexcept;

    std::vector<Crossover> crossovers;
    std::vector<juce::SmoothedValue<float>> gains;
    std::vector<float> blockStartGain, gainStep;   // per band, for the control block being processed
    int segmentOffset = 0;                         // where the segment being processed starts in it
    std::array<Pair, chunkLength> rest {}, sum {};
};

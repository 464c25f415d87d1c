#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** One band of the graphic equaliser: a second-order low-pass at its upper edge and a
    second-order high-pass at its lower edge (the lowest band has no lower edge, the highest
    no upper one), on two channels in double precision, with the band's gain and its ramp.

    Everything here belongs to the audio thread, or to the preparation that never overlaps it. */
class GraphicEQBand
{
public:
    /** Designs both edges at q (Hz; an edge of 0 or below is left out and passes the signal).
        The filter states are kept, so a redesign while running does not restart the band. */
    void design (double sampleRate, double lowerEdge, double upperEdge, double q) noexcept;

    /** Ramps of numSteps samples from now on; the gain stands at its target. */
    void setRampLength (int numSteps) noexcept;

    /** The gain to ramp to over the next blocks, in dB (-100 and below is silence). */
    void setTargetDecibels (float dB) noexcept;

    float getCurrentGain() const noexcept { return gain.getCurrentValue(); }

    /** Filters channels 0 (and 1 when numChannels is 2) of input and adds them to sum, scaled
        by the gain moving along a straight line across the block. When the gain is 0 at both
        ends of the block the band does not run, and its filters keep their state for when it
        is raised again. */
    void addTo (const float* const* input, float* const* sum, int numChannels, int numSamples) noexcept;

private:
    /** A transposed direct form II biquad for two channels; the default passes the signal. */
    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        std::array<double, 2> s1 {}, s2 {};

        void setNormalised (const std::array<double, 6>& raw) noexcept;
    };

    template <int numChannels>
    void run (const float* const* input, float* const* sum, int numSamples, float g0, float step) noexcept;

    Section lowPass, highPass;
    juce::SmoothedValue<float> gain { 0.0f };
};

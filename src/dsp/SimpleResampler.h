#pragma once

#include <juce_dsp/juce_dsp.h>

/** Reads a mono float array at a fractional, possibly changing speed.

    resampleBuffer() turns a whole periodic table into another of a different length
    (windowed-sinc interpolation between elliptic anti-alias filters). resample() and
    resampleConstantRate() read a block linearly at a speed per output sample or at one speed,
    keeping the interpolation pair and the anti-alias filter state between calls so that a
    caller can feed a long sound block by block.

    Speeds are source samples per output sample (negative reads backwards); positions are in
    source samples. The filters run at a nominal 48 kHz whatever the real rate, so their cutoff
    is a fraction of whichever rate they run at.

    Belongs to one thread at a time; takes no locks. */
class SimpleResampler
{
public:
    SimpleResampler();

    /** Redesigns the anti-alias filters when the speed moved by at least 5 % of the mean of
        the old and new speed. Every operation calls it. */
    void refreshCoefficients (float speed);

    /** Resamples the whole (periodic) source to the destination's current length: exactly one
        period, without a mean offset. Returns that length (0 for an empty source, which
        leaves the destination unchanged). */
    double resampleBuffer (juce::Array<float>& destination, const juce::Array<float>& source);

    /** Clears the filter states and the interpolation pair to value, as if the source had
        held value before the next read. The filter design is kept. */
    void reset (float value);

    /** Writes one output per entry of speeds; returns the total advance (the sum of speeds). */
    double resample (float* destination, const float* source, int sourceLength, float startPosition,
                     const juce::Array<float>& speeds, bool loop);

    /** Writes numSamples outputs at one speed; returns numSamples * speed. */
    double resampleConstantRate (float* destination, const float* source, int sourceLength, float startPosition,
                                 int numSamples, float speed, bool loop);

    /** Pushes source samples through the pre-filter up to targetIndex, one step at a time in
        the direction of travel (wrapping when looping, stopping at the ends otherwise). */
    void preFilterUntil (int targetIndex, const float* source, int sourceLength, bool forward, bool loop) noexcept;

    /** x through the two state-variable low-passes when usePreFilter is set. */
    float filterSample (float x) noexcept;

    double designedSpeed = 0.0;   // the speed the filters were last designed for
    int filteredIndex = 0;        // last source index pushed through the pre-filter; callers may set it
    bool usePreFilter = true;

    int indexA = 0;
    float valueA = 0.0f;
    int indexB = 0;
    float valueB = 0.0f;

private:
    double readForward (float* destination, const float* source, int sourceLength, double position,
                        int numSamples, float speed, bool loop) noexcept;
    static constexpr double nominalRate = 48000.0;
    static constexpr float filterPathSpeed = 1.0001f;

    // Marks the direct path's interpolation pair as holding nothing, so the next read fetches
    // both samples from the source rather than trusting a value given to reset().
    static constexpr int noIndex = -1;

    juce::Array<float> tripledSource, tripledOutput;

    // The elliptic sections serve resampleBuffer() only, so they are designed there (off the
    // audio thread) for the speed they are used at; the block reads never pay for them.
    juce::OwnedArray<juce::dsp::IIR::Filter<float>> ellipticFilters;
    double ellipticDesignSpeed = 0.0;

    juce::dsp::StateVariableTPTFilter<float> svFilters[2];
    float cutoffHz = 0.0f;
    bool filtersDesigned = false;

    static float cutoffForSpeed (double speed) noexcept;
    void designEllipticFilters (double speed);
    void runEllipticFilters (juce::Array<float>& samples) noexcept;

    struct BlockEnd
    {
        double position, advance;
    };

    template <typename SpeedAt>
    BlockEnd resampleBlock (float* destination, const float* source, int sourceLength, float startPosition,
                            int numSamples, SpeedAt speedAt, bool refreshPerSample, bool loop);

    void catchUpPreFilter (double position, float lastSpeed, const float* source, int sourceLength, bool loop) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleResampler)
};

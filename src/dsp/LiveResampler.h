#pragma once

#include <juce_dsp/juce_dsp.h>

/** Changes the speed of one- or two-channel audio held in juce::AudioBuffers.

    Three ways of reading: a whole buffer into another of a different length (linear, Lagrange
    or windowed-sinc interpolation, with a first-order anti-alias filter before decimation or
    after interpolation); a block out of a circular delay buffer at per-sample speeds, marking
    jumps of the read position; and a block out of a source buffer at per-sample speeds with an
    anti-alias filter that follows the speed. It also carries shelving filters at the RIAA corner
    frequencies that tilt a buffer the way record cutting and playback do.

    Speeds are source samples per output sample; positions are in source samples. Channels
    beyond the second are left alone. Call prepareToPlay() before resampling.

    The whole-buffer operations may run on a worker thread and return early (leaving the rest
    of the destination as it was) once that juce::Thread is asked to exit. */
class LiveResampler
{
public:
    LiveResampler();

    /** Designs the RIAA shelves for the rate, then resets the anti-alias filter to speed 1. */
    void prepareToPlay (int newSampleRate);

    /** Designs the anti-alias low-pass for a speed: its cutoff is the lower of the source's and
        the destination's Nyquist limit. Does nothing before prepareToPlay(). */
    void refreshCoefficients (float speed) noexcept;

    /** Clears every filter state, interpolationWeight and lastSamples. */
    void resetFilters() noexcept;

    /** Fills the whole destination from the whole source by linear interpolation, never
        reading past the last source sample. With useFilters on and a ratio above 1 the source
        is low-passed in place before it is read. */
    void resampleBufferNewPlaySpeed (juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination);

    /** The same with JUCE's Lagrange interpolator. */
    void resampleUsingLagrange (juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination);

    /** The same with JUCE's windowed-sinc interpolator. */
    void resampleUsingWindowedSinc (juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination);

    /** Reads numSamples outputs from a circular buffer starting at readPosition, one speed per
        output. A speed above 64 marks a jump: the output is silenced there, the index is listed
        in jumpPositions, and the level fades back in over about 1000 samples. A read position
        outside the buffer leaves the output sample untouched. Returns the position after the
        last sample. Positions move on in double precision; speeds given in double precision
        land exactly where their sum says. */
    template <typename Speed>
    double resampleFromCircularBuffer (juce::AudioBuffer<float>& circularBuffer, juce::AudioBuffer<float>& output,
                                       const Speed* speeds, double readPosition, int numSamples);

    /** Adds one output sample per speed into output (which the caller clears first if it wants
        only the new samples), reading source from startPosition. Returns the read position
        after the last speed. Positions the source does not hold contribute nothing. */
    float resample_Using_Freq_Array (juce::AudioBuffer<float>* source, juce::AudioBuffer<float>& output,
                                     const juce::Array<float>& speeds, float startPosition, float unused = 0.0f);

    /** Tilts the buffer from startSample on as record cutting does (lows cut, highs lifted). */
    void apply_RIAA_Recording (juce::AudioBuffer<float>& buffer, int startSample) noexcept;

    /** The reverse tilt, as record playback does. */
    void apply_RIAA_Playback (juce::AudioBuffer<float>& buffer, int startSample) noexcept;

    float interpolationWeight = 0.0f;
    float playSpeed = 1.0f;     // the speed the anti-alias filter was last designed for
    float sampleRate = 0.0f;
    float jumpFadeGain = 0.0f;  // output gain of the circular read; 0 right after a jump
    juce::Array<float> jumpPositions;
    bool useFilters = true;
    float lastSamples[2][2] = {};  // per channel: previous, current
    bool riaaEnabled = false;

private:
    static constexpr int maxChannels = 2;
    static constexpr float filterPathSpeed = 1.0001f;

    using Filter = juce::dsp::IIR::Filter<float>;
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    // One design shared by both channels' filters; redesigns write into it in place, so
    // following the speed does not allocate on the audio thread.
    Coefficients::Ptr antiAliasCoefficients;
    Filter antiAliasFilters[maxChannels];
    Filter lowShelves[3][maxChannels];
    Filter highShelves[3][maxChannels];

    /** Designs for the ratio, clears the filters and, when decimating, low-passes the source
        in place; returns whether the destination is to be low-passed afterwards instead. */
    bool prepareWholeBufferRead (juce::AudioBuffer<float>& source, float ratio);
    void postFilterDestination (juce::AudioBuffer<float>& destination) noexcept;

    template <typename Interpolator>
    void resampleWithInterpolator (juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination,
                                   int chunkLength, bool checkMidChunk);

    void pushSourceSample (const juce::AudioBuffer<float>& source, int numChannels, int index) noexcept;
    void applyRiaa (juce::AudioBuffer<float>& buffer, int startSample, Filter (&shelves)[3][maxChannels]) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LiveResampler)
};

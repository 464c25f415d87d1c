#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Removes the aliasing of hard steps by the minBLEP method.

    At every discontinuity the caller queues a band-limited step (a blep) with addBlep(); from
    the step on, processBlock() adds the difference between a minimum-phase band-limited step
    and the ideal step, scaled by the step's height, into the caller's samples. Corrections are
    added, never written, so they can wrap around a cycle: call processBlock() until isClear().

    The step shape is one table per process, built on first use from a Blackman-windowed sinc
    by the real-cepstrum method; each generator keeps its own copy stretched to its band limit.

    setLimitingFreq() and processBlock() belong to one thread; the blep list has its own lock,
    so bleps may be queued or cleared from another. */
class MinBlepGenerator
{
public:
    /** One queued step. */
    struct BlepOffset
    {
        /** Read position in the stretched table at the start of the next block; a negative
            value -k means the step lies k samples into the next block. */
        float offset = 0.0f;
        float scale = 0.0f;      // overSampling * limitingFreq when queued; informational
        float magnitude = 0.0f;  // the step's height (earlier value minus later value)
        float spare = 0.0f;
    };

    static constexpr float overSampling = 8.0f;   // table points per zero crossing of the sinc
    static constexpr int zeroCrossings = 10;      // sinc zero crossings on each side
    static constexpr int maxActiveBleps = 11;

    MinBlepGenerator();

    /** Sets the band limit as a fraction of the Nyquist frequency (clamped to 0.001 … 1) and
        stretches the table to it. Allocates. */
    void setLimitingFreq (float fraction);
    float getLimitingFreq() const noexcept              { return limitingFreq; }

    /** Queues a step; dropped when maxActiveBleps are already sounding. */
    void addBlep (BlepOffset blep);

    /** Appends steps as they are, without the limit. */
    void addBlepArray (const juce::Array<BlepOffset>& bleps);

    /** Returns the queued steps and empties the list. */
    juce::Array<BlepOffset> getNextBleps();

    /** Adds the corrections of all active steps into samples and moves them on by numSamples;
        steps that have run past the stretched table are removed. */
    void processBlock (float* samples, int numSamples);

    void clear();
    bool isClear() const;

    /** Length of this generator's stretched table: every step runs out after at most this
        many samples. */
    int getStretchedLength() const noexcept             { return filteredMinBlep.getNumSamples(); }

    /** A copy of the process-wide step table (it starts at 1 and falls to 0). */
    static juce::Array<float> getMinBlepArray();

    /** The two steps of the table construction, by direct (not fast) Fourier transforms. */
    static void RealCepstrum (int n, const float* signal, float* cepstrum);
    static void MinimumPhase (int n, const float* cepstrum, float* result);

private:
    float limitingFreq = 0.5f;
    juce::Array<BlepOffset, juce::CriticalSection> currentActiveBleps;
    juce::AudioBuffer<float> filteredMinBlep;

    static const juce::Array<float>& getStepTable();
    static juce::Array<float> buildBlep();

    int expectedStretchedLength() const noexcept;
    void filterBlep();
    void process_currentBleps (float* samples, int numSamples);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MinBlepGenerator)
};

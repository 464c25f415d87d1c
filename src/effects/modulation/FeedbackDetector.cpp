/*
 * Adds up the energy of the blocks until a slice is full, then judges that slice, which either
 * lengthens the current run of suspicious slices or breaks it. A run that fills the window and has
 * risen enough sets the detected flag. From then on process() just reports the flag, and
 * holdSilence() counts samples until the reset.
 */
#include "FeedbackDetector.h"

#include <cmath>

namespace
{
    float levelDb (double energy, int samples) noexcept
    {
        return juce::Decibels::gainToDecibels ((float) std::sqrt (energy / (double) juce::jmax (1, samples)), -100.0f);
    }
}

void FeedbackDetector::prepare (double sampleRate) noexcept
{
    window = juce::jmax (1, (int) (sampleRate * windowSeconds));
    sliceLength = juce::jmax (1, (int) (sampleRate * sliceSeconds));
    reset();
}

void FeedbackDetector::reset() noexcept
{
    sliceFill = runSamples = silentSamples = 0;
    inputEnergy = outputEnergy = 0.0;
    runStartDb = -100.0f;
    detected = false;
}

bool FeedbackDetector::process (float inputLevel, float outputLevel, int numSamples) noexcept
{
    if (detected || numSamples <= 0)
        return detected;

    // Squares are weighted by the block's length, so unequal blocks still give the slice's true
    // RMS: 100 samples at 1.0 and 300 at 0 come to sqrt (100 / 400) = 0.5.
    inputEnergy += (double) inputLevel * (double) inputLevel * numSamples;
    outputEnergy += (double) outputLevel * (double) outputLevel * numSamples;
    sliceFill += numSamples;

    if (sliceFill >= sliceLength)
        judgeSlice();

    return detected;
}

void FeedbackDetector::judgeSlice() noexcept
{
    const auto inDb = levelDb (inputEnergy, sliceFill);
    const auto outDb = levelDb (outputEnergy, sliceFill);
    const auto length = sliceFill;
    sliceFill = 0;
    inputEnergy = outputEnergy = 0.0;

    // (A level that is not a number breaks the run.)
    if (! (inDb > inputPresentDb && outDb >= inDb + aboveInputDb))
    {
        runSamples = 0;
        return;
    }

    // The rise is measured from the run's first slice: from -20 dB, the output must stand at -14
    // dB or more when the window is full.
    if (runSamples == 0)
        runStartDb = outDb;

    runSamples += length;

    if (runSamples >= window)
    {
        detected = outDb >= runStartDb + riseDb;

        // Loud but holding its level: the next half second is judged on its own.
        runSamples = 0;
    }
}

bool FeedbackDetector::holdSilence (int numSamples) noexcept
{
    detected = true;
    silentSamples += juce::jmax (0, numSamples);

    if (silentSamples >= window)
        reset();

    return detected;
}

/*
 * Turns both signals into running mean squares and pushes one dB level of each per history step.
 * One counter serves both queues, so their points come in pairs for the same moment; prepare() has
 * to come first, as it makes room for the windows.
 */
#include "CompressorLevelHistory.h"

namespace
{
    int stepFor (double sampleRate, float historyRate) noexcept
    {
        return juce::jmax (1, (int) (sampleRate / (double) juce::jlimit (CompressorLevelHistory::slowestRate,
                                                                         CompressorLevelHistory::fastestRate, historyRate)));
    }

    float limitedDecibels (float rms) noexcept
    {
        // The logarithm of zero would be minus infinity, so silence takes a fixed floor instead.
        const auto dB = rms > 0.0f ? juce::jmax (20.0f * std::log10 (rms), -100.0f) : -100.0f;
        return juce::jlimit (-60.0f, 20.0f, dB);
    }

}

bool CompressorLevelHistory::isRead() const noexcept
{
    return inputLevelQueue->getNumReady() < inputLevelQueue->getTotalSize() - 1
        || outputLevelQueue->getNumReady() < outputLevelQueue->getTotalSize() - 1;
}

void CompressorLevelHistory::prepare (double sampleRate)
{
    // At 44100 Hz the slowest step is 2205 samples, so each meter reserves 4410.
    for (auto* meter : { &inputMeter, &outputMeter })
        meter->reserve (2 * stepFor (sampleRate, slowestRate));
}

void CompressorLevelHistory::process (const float* const* input, const float* const* output, int numSamples,
                                      double sampleRate, float historyRate) noexcept
{
    const auto step = stepFor (sampleRate, historyRate);
    inputMeter.setWindow (2 * step);
    outputMeter.setWindow (2 * step);
    // A raised history rate shortens the step; the remainder brings the running count back inside
    // it.
    counter %= step;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto in = inputMeter.add (0.5f * std::abs (input[0][i]) + 0.5f * std::abs (input[1][i]));
        const auto out = outputMeter.add (0.5f * std::abs (output[0][i]) + 0.5f * std::abs (output[1][i]));

        if (counter == 0)
        {
            inputLevelQueue->push (limitedDecibels (std::sqrt (in)));
            outputLevelQueue->push (limitedDecibels (std::sqrt (out)));
        }

        counter = counter + 1 < step ? counter + 1 : 0;
    }
}

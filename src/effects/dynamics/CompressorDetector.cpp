#include "CompressorDetector.h"

#include <algorithm>

namespace
{
    constexpr double rmsWindowSeconds = 0.01;
}

double CompressorDetector::coefficientFor (float milliseconds, double sampleRate) noexcept
{
    return std::exp (-(double) (1000.0f / milliseconds) / sampleRate);
}

void CompressorDetector::prepare (double sampleRate, int longestBlock)
{
    const auto window = juce::jmax (1, (int) (sampleRate * rmsWindowSeconds));

    for (auto& channel : channels)
    {
        channel.meanSquare.reserve (window);
        channel.meanSquare.setWindow (window);
        channel.levels.resize ((size_t) juce::jmax (1, longestBlock));
        channel.envelopes.resize (channel.levels.size());
    }
}

void CompressorDetector::process (const std::array<float*, numChannels>& signals, int numSamples,
                                  const CompressorCurve& curve, const Timing& timing, CompressorGraphFeeds* feeds) noexcept
{
    const auto attack = (float) coefficientFor (timing.attackMs, timing.sampleRate);
    const auto release = (float) coefficientFor (timing.releaseMs, timing.sampleRate);
    const auto active = curve.changesLevels();
    const auto usePeak = timing.usePeak;
    const auto n = juce::jmin (numSamples, (int) channels[0].levels.size());

    std::array<float, numChannels> releases { release, release }, envelopes {}, peaks {};

    for (size_t c = 0; c < numChannels; ++c)
    {
        auto& channel = channels[c];
        envelopes[c] = channel.envelope;

        // Spiky material (a high crest factor) recovers more slowly.
        if (const auto rms = std::sqrt (channel.meanSquare.getMeanSquare()); timing.autoRelease && rms > 0.0f)
            releases[c] = (float) coefficientFor (juce::jlimit (0.005f, 5000.0f, 20.0f * channel.lastBlockPeak / rms), timing.sampleRate);
    }

    // The envelopes first: a recursion from sample to sample, both channels side by side and
    // apart from the curve, so that independent work overlaps in the processor.
    for (int i = 0; i < n; ++i)
    {
        for (size_t c = 0; c < numChannels; ++c)
        {
            auto& channel = channels[c];
            const auto x = signals[c][i];
            const auto magnitude = std::abs (x);
            const auto rms = std::sqrt (channel.meanSquare.add (x));
            peaks[c] = juce::jmax (peaks[c], magnitude);

            const auto level = usePeak ? magnitude : rms;

            // Attack on rising levels, release on falling ones, whatever the mode: the envelope
            // holds the level, not the troughs of the waveform, so lifting modes never mistake
            // a steady tone for near-silence, and an expander opens at attack speed.
            const auto coefficient = ! active ? 0.0f : (level > envelopes[c] ? attack : releases[c]);
            envelopes[c] = level + coefficient * (envelopes[c] - level);

            channel.levels[(size_t) i] = level;
            channel.envelopes[(size_t) i] = envelopes[c];
        }
    }

    for (size_t c = 0; c < numChannels; ++c)
    {
        auto& channel = channels[c];
        channel.envelope = envelopes[c];
        channel.lastBlockPeak = peaks[c];

        // Once per block: a level that is not finite would stay in the envelope and the running
        // mean for good, and hold the gain there. The detector starts again from silence.
        if (! (std::isfinite (channel.envelope) && channel.meanSquare.isFinite()))
        {
            channel.meanSquare.clear();
            channel.envelope = channel.lastBlockPeak = 0.0f;
            std::fill (channel.envelopes.begin(), channel.envelopes.begin() + n, 0.0f);
        }

        for (int i = 0; i < n; ++i)
            signals[c][i] = curve.gainFor (channel.envelopes[(size_t) i]);
    }

    if (feeds != nullptr)
    {
        const auto& first = channels[0];
        for (int i = 0; i < n; ++i)
            feeds->add (first.levels[(size_t) i], signals[0][i], first.envelopes[(size_t) i]);
    }
}

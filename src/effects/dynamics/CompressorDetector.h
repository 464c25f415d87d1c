#pragma once

#include "CompressorCurve.h"
#include "CompressorGraphFeeds.h"
#include "SlidingMeanSquare.h"

#include <array>
#include <vector>

/** The compressor's detector and gain computer for its two detector channels: each channel's
    signal becomes a level every sample (its magnitude, or with "RMS" its RMS over the last
    10 ms), an envelope follows the level (attack while it rises, release while it falls; for a
    mode that changes nothing it jumps to it), and the curve turns the envelope into a linear
    gain.

    Everything belongs to the audio thread; prepare() allocates and never overlaps process().
    The envelopes persist from block to block and across preparations. */
class CompressorDetector
{
public:
    static constexpr int numChannels = 2;

    struct Timing
    {
        double sampleRate = 44100.0;
        float attackMs = 1.0f, releaseMs = 50.0f;
        bool autoRelease = false;   // release from the crest factor, 20 ms × peak / RMS, of the last block
        bool usePeak = false;
    };

    /** The one-pole coefficient of a time constant: exp(-1000 / ms / sampleRate). */
    static double coefficientFor (float milliseconds, double sampleRate) noexcept;

    /** Room for blocks up to longestBlock samples. */
    void prepare (double sampleRate, int longestBlock);

    /** Replaces each channel's detector signal (at most the longest block) by one gain per
        sample. Feeds, when given, take every sample's level, gain and envelope of the first
        channel. */
    void process (const std::array<float*, numChannels>& signals, int numSamples, const CompressorCurve&,
                  const Timing&, CompressorGraphFeeds* feeds) noexcept;

    float getEnvelope (int channel) const noexcept { return channels[(size_t) channel].envelope; }

private:
    struct Channel
    {
        SlidingMeanSquare meanSquare;
        float envelope = 0.0f;
        float lastBlockPeak = 0.0f;
        std::vector<float> levels, envelopes;   // of the block in progress
    };

    std::array<Channel, numChannels> channels;
};

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The arithmetic of tempo sync: what a host position says about measures, and what a clip's
    length says about its tempo and its number of measures. Pure; any thread. */
namespace ClipTempo
{
    using Position = juce::AudioPlayHead::PositionInfo;

    /** The tempo when known, else 120. */
    double bpmOf (const Position&) noexcept;

    /** The time-signature numerator limited to 2 … 20, else 2. */
    int beatsPerMeasureOf (const Position&) noexcept;

    /** Where in its measure the host is, 0 … 1 (0 when the tempo is known to be 0). */
    double measurePhaseOf (const Position&) noexcept;

    /** One measure in samples at a rate: rate × (60 / bpm, or 0.5 without a tempo) × beats
        per measure; 44100 without a rate or a time signature. Not truncated. */
    double measureLength (double rate, const Position&) noexcept;

    /** The tempo a clip would have as one 4/4 measure, brought into 80 … 200 by doubling or
        halving; 120 when it cannot be told. */
    float estimateBpm (double lengthInSamples, int sampleRate) noexcept;

    /** The number of measures a loop of that length most likely spans (a power of two, from
        a tempo between 80 and 180); 0 when it cannot be told. */
    double likelyMeasures (double lengthInSamples, int sampleRate) noexcept;

    /** How many times a clip repeats a measure: halving the clip while it is still at least
        1.7 measures long, the count doubles each time; at least 1. */
    int loopRepeats (double lengthInSamples, double measureLengthInSamples) noexcept;
}

#pragma once

#include "framework/MidiParam.h"

/** The parameter shapes the stutter and the grain effect share. Each takes a parameter built
    on a linear 0 to 1 range. */
namespace GrainParameters
{
    /** 0.01 to 500 "ms" (50 ms at mid travel), or 1/256 to 1/2 measure on the beat grid
        (1/16 at mid travel), switched to the beat grid at 1/8 measure. */
    void makeLength (MidiParam&, const juce::String& displayName, BeatQuantizations::Beat grid);

    /** 50 to 200 "%", or -24 to +24 semitones, switched to semitones when pitchMode is set. */
    void makeRatio (MidiParam&, const juce::String& displayName, bool pitchMode);

    /** 0 to 100 "%". */
    void makePercent (MidiParam&, const juce::String& displayName);

    /** The playback ratio a ratio parameter asks for: 2^(semitones/12), or the percentage. */
    float ratioOf (const MidiParam&) noexcept;

    /** A length parameter in samples: measures of measureLength, milliseconds at the rate, or
        the value itself in any other unit. */
    float samplesOf (const MidiParam&, float measureLength, double sampleRate) noexcept;
}

/*
 * Gives length, ratio and percent parameters their units, ranges and skews, and turns their values
 * back into a playback ratio or a number of samples. The two readers branch on the unit string, so
 * the unit a parameter has at that moment decides how its value is understood. A unit renamed on
 * one side must be renamed on the other.
 */
#include "GrainParameters.h"

namespace GrainParameters
{
    namespace
    {
        // Puts 1/16 measure at mid travel of 1/256 to 1/2.
        constexpr float beatSkew = 0.3244863f;
    }

    void makeLength (MidiParam& p, const juce::String& displayName, BeatQuantizations::Beat grid)
    {
        p.setName (displayName);
        p.setUnits ("ms");
        p.setRange (0.01f, 500.0f);
        p.setSkewFactorFromMidPoint (50.0);
        // 1/16 lies 15/127 of the way from 1/256 to 1/2, and log (0.5) / log (15/127) gives the
        // skew.
        p.setQProps (QuantizeBeat, { 1.0f / 256.0f, 0.5f, 0.0f, beatSkew }, 0, false);
        p.setBeatQuant (grid);
        // Set after the switch to the beat grid, where 0.125 means 1/8 measure and not 0.125 ms.
        p.setParamValue (0.125f);
    }

    void makeRatio (MidiParam& p, const juce::String& displayName, bool pitchMode)
    {
        p.setName (displayName);
        p.setUnits ("%");
        p.setMaxRange (50.0f, 200.0f);
        p.setRange (50.0f, 200.0f);
        p.setQProps (QuantizePitch, { -24.0f, 24.0f }, 0, false);
        if (pitchMode)
            p.setPitchQuant (4095);
    }

    void makePercent (MidiParam& p, const juce::String& displayName)
    {
        p.setName (displayName);
        p.setUnits ("%");
        p.setRange (0.0f, 100.0f);
    }

    float ratioOf (const MidiParam& p) noexcept
    {
        const auto value = p.getParamValue();
        const auto r = p.getUnits() == "semis" ? std::pow (2.0f, value / 12.0f) : value / 100.0f;
        // +12 semitones give 2 and 50 % gives 0.5; an infinite or NaN result falls back to normal
        // speed.
        return std::isfinite (r) ? juce::jlimit (0.0625f, 16.0f, r) : 1.0f;
    }

    float samplesOf (const MidiParam& p, float measureLength, double sampleRate) noexcept
    {
        const auto units = p.getUnits();
        const auto value = p.getParamValue();

        // 0.125 of a 96000-sample measure is 12000 samples; a fractional result is kept, not
        // rounded.
        if (units == "meas")
            return value * measureLength;
        if (units == "ms")
            return value * (float) sampleRate / 1000.0f;
        return value;
    }
}

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A small physical-ish model of a struck string: partials with the slight inharmonicity of a
    stiff string, each decaying faster the higher it is, a soft hammer thump at the start, and
    brightness that grows with the strike's strength. It renders the default instrument's
    samples, so the product ships with sounds of its own. */
class PianoToneModel
{
public:
    /** Renders one note. velocity 0..1 sets level and brightness. */
    static juce::AudioBuffer<float> render (int midiNote, float velocity, double sampleRate, double seconds, juce::uint32 seed);

    static double frequencyOf (int midiNote) noexcept { return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0); }
};

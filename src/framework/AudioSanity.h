#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** What the system takes for audio. A sample that is not a number, infinite, or further from
    silence than `ceiling` (+60 dBFS) is no sound anyone made on purpose: a damaged file, a
    fault in a host or another plug-in. Such samples count as silence where they enter the
    system (the host's input, a hosted plug-in's output, a file read), so that they never reach
    a filter's memory and never become a constant at the output. Inside, between processors,
    only values that are not finite are taken out: a loud signal an effect made on purpose
    passes as it is.

    The passes here cost about a compare and a select per sample (the entering one checks four
    samples at once while they are audio), so they can run once per block wherever audio
    enters or leaves a processor. */
struct AudioSanity
{
    static constexpr float ceiling = 1000.0f;

    /** True for a sample that can pass: finite and within ±ceiling. */
    static bool isAudio (float x) noexcept { return std::abs (x) <= ceiling; }

    /** Replaces every sample of data[0 … numSamples) that is not audio with 0; returns how
        many were replaced. */
    static int silenceNonAudio (float* data, int numSamples) noexcept;

    /** The same for the first numSamples of every channel of buffer (nothing for a buffer
        marked clear). */
    static int silenceNonAudio (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    /** Replaces only the samples that are not finite (NaN, infinities) with 0, in the first
        numSamples of every channel of buffer; returns how many were replaced. */
    static int silenceNonFinite (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    /** Why audio from this reader cannot be trusted to be what its file holds, or an empty
        string when it can. A WAV header that declares floating-point samples of another size
        than 32 bits (or 64, which the opener's own reader reads) is read as integers by JUCE's
        reader: noise, not the file's sound. */
    static juce::String describeUnreadableFormat (const juce::AudioFormatReader& reader);

    /** The message for samples replaced while reading a file, or an empty string for none. */
    static juce::String describeReplaced (int count);
};

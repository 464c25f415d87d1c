#pragma once

#include "ZL_SamplerSound.h"

/** Writes every sound as a WAV file of its own, named after its root key ("60.wav"): 48 kHz,
    two channels, 32-bit float, rendered from the sample as the bank writer renders it.
    A later sound on the same root key replaces the file of an earlier one. */
class DrumsetExporter
{
public:
    using SoundList = juce::ReferenceCountedArray<ZL_SamplerSound>;

    /** Exports into folder (created when missing). A sound whose file cannot be written is
        skipped and the rest still written; the result names the files that failed. */
    static juce::Result exportSounds (const SoundList& sounds, const juce::File& folder);

private:
    static bool writeSound (const ZL_SamplerSound& sound, const juce::File& target);
};

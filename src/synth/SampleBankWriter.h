#pragma once

#include "ZL_SamplerSound.h"

/** Writes a sample bank: the audio of all sounds, laid end to end at 48 kHz, into one FLAC file (two channels, 16 bit, highest compression, a seek point at every frame),
    and the "SFZPreset" tree whose "region" children point into it.

    It works from the sounds it is given, which no one changes once they are built, so the
    audio thread keeps playing them while the bank is encoded. Both files are written beside
    their targets and renamed into place: a failed write leaves no half file, and the tree is
    written only once the audio is complete. */
class SampleBankWriter
{
public:
    using SoundList = juce::ReferenceCountedArray<ZL_SamplerSound>;

    static constexpr double bankSampleRate = 48000.0;

    /** The bank tree for the sounds and, in concatenation, their audio at 48 kHz end to end.
        Sounds without frames are left out. The sounds are laid out in internal frames and the
        positions are their halves in 48 kHz frames: "offset" is half a region's start,
        truncated; "end" half its end; "loop_start" and "loop_end" half the start plus half the
        sound's loop points, for a sound that loops (a continuous loop runs to the sound's end).
        A sound that does not loop keeps no loop points. The concatenation holds half the
        internal frames, truncated. */
    static juce::ValueTree layOut (const SoundList& sounds, juce::AudioBuffer<float>& concatenation);

    /** Writes the bank of the sounds as treeFile and, beside it, the audio file named after the
        tree file's whole name + "_sample.flac". Fails, naming why, when there is nothing to
        write, a file cannot be written or the calling thread is asked to stop. */
    static juce::Result write (const SoundList& sounds, const juce::File& treeFile);

    /** The audio file that write() puts beside treeFile. */
    static juce::File audioFileFor (const juce::File& treeFile);

private:
    static juce::Result writeAudio (const juce::AudioBuffer<float>& audio, const juce::File& target);
};

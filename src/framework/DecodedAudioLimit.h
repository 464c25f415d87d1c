#pragma once

#include <juce_core/juce_core.h>

/** How much memory the audio of one file from outside may take once decoded, whatever its
    header says: as much as a file of its size can hold of real sound (maxExpansion times its
    size on disk, room enough for Ogg Vorbis at a low bit rate decoded to floats and for the
    band-limited copies a sampler makes of it), and never less than floorBytes.

    Only constant data compresses further: a FLAC block of one value takes a dozen bytes for
    65535 frames, so a 118 KB file decodes to more than a gigabyte of 16-bit frames and, with
    a sampler's copies, to three. Bounded so, such a file is refused with its reason, while
    real samples, sample banks and clips of any size are read. Any thread. */
struct DecodedAudioLimit
{
    static constexpr juce::int64 floorBytes = juce::int64 (512) * 1024 * 1024;
    static constexpr juce::int64 maxExpansion = 64;

    /** The most the file's decoded audio may take: its size times maxExpansion, at least
        floorBytes. */
    static juce::int64 forFile (const juce::File& file);

    /** Fails when bytes (what the file's audio would take: what) pass forFile(), with a
        message that names the file, what it would take and its limit. */
    static juce::Result check (const juce::File& file, juce::int64 bytes, const juce::String& what);
};

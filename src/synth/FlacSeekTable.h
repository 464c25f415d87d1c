#pragma once

#include <juce_core/juce_core.h>

/** Gives a FLAC file a seek table with a point at the start of every audio frame.

    A reader asked for frames in the middle of a FLAC stream without one searches the stream
    for them, decoding frame after frame on its way; a bank's audio is read exactly so (each
    region's first frames while the bank loads, then pages in whatever order notes ask). With
    a point at every frame, the decoder goes straight to the frame that holds what is asked.
    Files without the table read as before, only slower to seek in.

    Runs on whatever thread writes the file; touches nothing but the two files. */
namespace FlacSeekTable
{
    /** Writes source's stream to target with a seek table in its metadata, replacing any it
        held; its other metadata and its audio frames are copied as they are. Fails, naming
        why, when source is not a FLAC stream that decodes whole, or target cannot be written
        (which may then hold part of the stream: write it beside the real target). */
    juce::Result copyWithSeekTable (const juce::File& source, const juce::File& target);
}

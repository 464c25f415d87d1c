#pragma once

#include "AudioChunkView.h"

#include <vector>

/** What the chunks of a RIFF, RF64 or AIFF file hold, found before any reader is handed it.

    Each chunk before the audio data must fit in the file (JUCE's readers allocate the size a
    chunk claims before reading it), and so must what those readers act on inside a chunk: AIFF
    marker and comment counts, a WAV format chunk's channel count. Damage there refuses the
    file. A damaged chunk after the audio is left out of what the reader sees, and said so: the
    audio is all there. The data chunk may claim more than the file holds; its frames are
    counted from the file.

    The walk mends what common tools write: a chunk of odd size without its pad byte (a data
    chunk Python's wave module wrote, then a tag or a sampler chunk after it) is followed where
    the next chunk really starts (AudioChunkPadding), and the text of an "iXML" or "axml" chunk
    that is not UTF-8 (Latin-1, as some field recorders write) is given to the reader as the
    UTF-8 of its Latin-1 characters, as JUCE's XML parser steps through bytes as UTF-8 and past
    text that is not. An AIFF-C file's version chunk (FVER) is shown to the reader as one it
    skips: once JUCE's reader has read a version, the format and the sound data, it stops at the
    first chunk it does not know, and would miss the markers and loop after a name or an
    annotation.

    Any thread; nothing is kept between calls. */
struct AudioChunkWalk
{
    enum class Container { riff, rf64, aiff };

    /** The audio's encoding, as the format chunk (WAV) or COMM chunk (AIFF) gives it. */
    struct Encoding
    {
        /** Why it is not read ("μ-law audio", …), or empty when JUCE or float64 reads it. */
        juce::String unread;

        /** 64-bit floating-point samples, which JUCE's readers do not read. */
        bool float64 = false;
        bool bigEndian = false;
        int channels = 0;
        double sampleRate = 0.0;
        juce::int64 claimedFrames = -1;   // an AIFF COMM chunk's count; -1 in a WAV file

        /** For 64-bit floats: what shows JUCE's reader the header of 32-bit ones, so that it
            reads the file's other chunks (a loop, markers, text) as for any file: it gives
            nothing of one whose samples it refuses. */
        AudioChunkView::Edit asFloat32;
    };

    struct Found
    {
        /** Why the file is refused, or empty. */
        juce::String damage;

        /** What was left out after the audio, a line each. */
        juce::StringArray skipped;

        /** What the reader must be handed instead of the file's own bytes. */
        std::vector<AudioChunkView::Edit> edits;

        Encoding encoding;

        /** Where in the file the samples of the last audio chunk start, and the bytes it
            claims for them (-1 when there is none). */
        juce::int64 audioStart = -1, audioBytes = 0;
    };

    /** maxChannels: the most channels a WAV format chunk may declare; more refuses the file. */
    static Found walk (juce::InputStream& in, Container container, int maxChannels);
};

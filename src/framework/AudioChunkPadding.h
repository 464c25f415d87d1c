#pragma once

#include <juce_core/juce_core.h>

/** Where the chunk after one of odd size starts in a RIFF, RF64 or AIFF file: after the pad
    byte the format asks for, or where that byte would be when its writer left it out (as
    Python's wave module does after an odd data chunk).

    Both places can hold what looks like a chunk's name: a sampler chunk ("smpl") of 60 or 84
    bytes right after the data makes the four bytes one further read "mpl<" or "mplT", as a
    little-endian size starts with its low byte. So the place that holds a name the format
    knows is taken; when both or neither do, the one from which chunks follow one another to
    the end of the file (or of the outer chunk); failing that, the padded place, as the format
    has it.

    Made for one walk of one stream, on its thread. The chunks it looks ahead through are
    bounded for the whole walk, so a file of many odd chunks costs a few thousand reads more
    at most. */
class AudioChunkPadding
{
public:
    /** aiff: an AIFF file (big-endian sizes) rather than a RIFF or RF64 one; walkEnd: where the
        outer chunk ends, as far as the file holds it. */
    AudioChunkPadding (juce::InputStream& in, bool aiff, juce::int64 walkEnd);

    /** Where the next chunk starts after one of odd size whose content ends at `end`: end + 1,
        or end when the pad byte is missing. */
    juce::int64 nextAfter (juce::int64 end);

private:
    /** Whether four printable bytes stand there, as every chunk's name is; they are put in name. */
    bool readName (juce::int64 position, juce::uint8 (&name)[4]);

    /** Whether a chunk starts there or the chunks end there. */
    bool opensChunk (juce::int64 position);

    /** Whether chunks follow one another from there to the end, within the look-ahead left. */
    bool chainEnds (juce::int64 position);

    bool isKnown (const juce::uint8 (&name)[4]) const noexcept;

    juce::InputStream& in;
    const bool aiff;
    const juce::int64 fileSize, walkEnd;
    int chunksToLookAhead = 4096;

    JUCE_DECLARE_NON_COPYABLE (AudioChunkPadding)
};

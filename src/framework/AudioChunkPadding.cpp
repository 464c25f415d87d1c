#include "AudioChunkPadding.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace
{
    // The chunks each format defines and that common writers add.
    constexpr const char* riffChunks[] { "fmt ", "data", "fact", "cue ", "LIST", "smpl", "inst", "bext", "iXML", "axml",
                                         "acid", "id3 ", "ID3 ", "JUNK", "junk", "PAD ", "FLLR", "ds64", "cart", "plst",
                                         "PEAK", "levl", "umid", "Trkn", "DISP", "chna", "bxml" };

    constexpr const char* aiffChunks[] { "FVER", "COMM", "SSND", "MARK", "INST", "COMT", "NAME", "AUTH", "(c) ", "ANNO",
                                         "APPL", "MIDI", "AESD", "ID3 ", "CHAN", "basc", "cate", "PEAK", "FLLR" };
}

AudioChunkPadding::AudioChunkPadding (juce::InputStream& stream, bool isAiff, juce::int64 outerEnd)
    : in (stream), aiff (isAiff), fileSize (stream.getTotalLength()), walkEnd (outerEnd)
{
}

juce::int64 AudioChunkPadding::nextAfter (juce::int64 end)
{
    const auto padded = end + 1;
    juce::uint8 there[4], further[4];

    // Where only one place holds a name, the chunk starts there.
    if (! readName (end, there))
        return padded;

    if (! readName (padded, further))
        return end;

    if (isKnown (there) != isKnown (further))
        return isKnown (there) ? end : padded;

    // The bytes of a chunk's name and size seen one byte off rarely lead on from chunk to chunk.
    return chainEnds (end) && ! chainEnds (padded) ? end : padded;
}

bool AudioChunkPadding::readName (juce::int64 position, juce::uint8 (&name)[4])
{
    if (! in.setPosition (position) || in.read (name, 4) != 4)
        return false;

    for (const auto c : name)
        if (c < 0x20 || c > 0x7e)
            return false;

    return true;
}

bool AudioChunkPadding::opensChunk (juce::int64 position)
{
    juce::uint8 name[4];
    return position == walkEnd || position == fileSize || readName (position, name);
}

bool AudioChunkPadding::chainEnds (juce::int64 position)
{
    for (; chunksToLookAhead > 0; --chunksToLookAhead)
    {
        if (position == walkEnd || position == fileSize)
            return true;

        // The size follows the name.
        juce::uint8 name[4], sizeBytes[4];
        if (! readName (position, name) || in.read (sizeBytes, 4) != 4)
            return false;

        const auto size = (juce::int64) (aiff ? juce::ByteOrder::bigEndianInt (sizeBytes) : juce::ByteOrder::littleEndianInt (sizeBytes));
        const auto end = position + 8 + size;

        if (end > fileSize)
            return false;

        // Further on, a missing pad byte is told by the name alone.
        position = (size & 1) == 0 || opensChunk (end + 1) || ! opensChunk (end) ? end + (size & 1) : end;
    }

    return false;
}

bool AudioChunkPadding::isKnown (const juce::uint8 (&name)[4]) const noexcept
{
    const auto matches = [&name] (const char* known) { return std::memcmp (name, known, 4) == 0; };

    return aiff ? std::any_of (std::begin (aiffChunks), std::end (aiffChunks), matches)
                : std::any_of (std::begin (riffChunks), std::end (riffChunks), matches);
}

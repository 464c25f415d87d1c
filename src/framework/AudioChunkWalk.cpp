#include "AudioChunkWalk.h"

#include "AudioChunkPadding.h"
#include "TextDecoding.h"

#include <cmath>
#include <cstring>

namespace
{
    juce::uint32 readUInt32 (const juce::uint8* p, bool bigEndian) noexcept
    {
        return bigEndian ? juce::ByteOrder::bigEndianInt (p) : juce::ByteOrder::littleEndianInt (p);
    }

    /** A chunk's name as a message shows it: its letters and digits. */
    juce::String printableName (const juce::uint8* id)
    {
        juce::String name;
        for (int i = 0; i < 4; ++i)
            if (id[i] < 0x80 && juce::CharacterFunctions::isLetterOrDigit ((char) id[i]))
                name += (char) id[i];

        return name;
    }

    bool readAt (juce::InputStream& in, juce::int64 position, void* to, int bytes)
    {
        return in.setPosition (position) && in.read (to, bytes) == bytes;
    }

    /** What a chunk holds that JUCE's readers act on before anything sees the header they
        read: a count of AIFF markers or comments that the chunk cannot hold (JUCE reads on
        past it, adding four metadata strings for each of up to 65535), and a WAV format
        chunk's channel count beyond what is read (JUCE builds a channel layout from it first). */
    juce::String describeDamagedContent (juce::InputStream& in, const juce::uint8* id, juce::int64 body, juce::int64 size, bool aiff, int maxChannels)
    {
        const auto is = [id] (const char* name) { return std::memcmp (id, name, 4) == 0; };

        if (aiff && (is ("MARK") || is ("COMT")))
        {
            // Every marker (number, position, name) and every comment (time, marker, length,
            // text) takes 8 bytes or more after the count.
            juce::uint8 count[2] {};
            const auto read = size >= 2 && readAt (in, body, count, 2);
            const auto claimed = (juce::int64) juce::ByteOrder::bigEndianShort (count);

            if (! read || 2 + claimed * 8 > size)
                return "has a \"" + printableName (id) + "\" chunk of " + juce::String (size) + " bytes that claims "
                     + juce::String (claimed) + (is ("MARK") ? " markers" : " comments");
        }

        if (! aiff && is ("fmt ") && size >= 4)
        {
            juce::uint8 fields[4] {};
            const auto channels = readAt (in, body, fields, 4) ? (int) juce::ByteOrder::littleEndianShort (fields + 2) : 0;

            if (channels > maxChannels)
                return "has " + juce::String (channels) + " channels, and 1 to " + juce::String (maxChannels) + " are read";
        }

        return {};
    }

    /** What a WAV format tag names that JUCE's reader does not read, or empty. */
    juce::String unreadWavEncoding (int tag)
    {
        switch (tag)
        {
            case 0x0001: case 0x0003: case 0xfffe:
            // JUCE hands WAV files of Ogg Vorbis data to its Ogg reader.
            case 0x674f: case 0x6750: case 0x6751: case 0x676f: case 0x6770: case 0x6771:
                return {};
            case 0x0002:  return "Microsoft ADPCM audio";
            case 0x0006:  return "A-law audio";
            case 0x0007:  return juce::String::fromUTF8 ("\xce\xbc-law audio");
            case 0x0011:  return "IMA ADPCM audio";
            case 0x0031:  return "GSM 6.10 audio";
            case 0x0055:  return "MP3 audio";
            default:      return "audio of WAV format tag 0x" + juce::String::toHexString (tag).paddedLeft ('0', 4).toUpperCase();
        }
    }

    /** The encoding a WAV format chunk gives (an extensible one's by its sub-format). */
    void readWavFormat (juce::InputStream& in, juce::int64 body, juce::int64 size, AudioChunkWalk::Encoding& encoding)
    {
        juce::uint8 fmt[40] {};
        if (size < 16 || ! readAt (in, body, fmt, (int) juce::jmin ((juce::int64) sizeof (fmt), size)))
            return;

        auto tag = (int) juce::ByteOrder::littleEndianShort (fmt);
        const auto bits = (int) juce::ByteOrder::littleEndianShort (fmt + 14);

        // The sub-formats of the standard GUID end in these bytes and start with a format tag.
        static constexpr juce::uint8 standardGuidEnd[] { 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };

        if (tag == 0xfffe)
        {
            if (size < 40 || std::memcmp (fmt + 26, standardGuidEnd, sizeof (standardGuidEnd)) != 0)
                return;

            tag = (int) juce::ByteOrder::littleEndianShort (fmt + 24);
        }

        encoding = {};
        encoding.unread = unreadWavEncoding (tag);
        encoding.float64 = tag == 3 && bits == 64;
        encoding.channels = (int) juce::ByteOrder::littleEndianShort (fmt + 2);
        encoding.sampleRate = (double) juce::ByteOrder::littleEndianInt (fmt + 4);

        // The bits per sample, little-endian.
        if (encoding.float64)
            encoding.asFloat32 = { body + 14, 2, juce::MemoryBlock ("\x20\0", 2) };
    }

    /** An 80-bit extended float, as an AIFF COMM chunk gives its rate (NaN for none). */
    double extendedFloat (const juce::uint8* p) noexcept
    {
        const auto exponent = ((p[0] & 0x7f) << 8) | p[1];
        const auto mantissa = juce::ByteOrder::bigEndianInt64 (p + 2);

        if (exponent == 0x7fff)
            return std::nan ("");

        const auto value = std::ldexp ((double) mantissa, exponent - 16383 - 63);
        return (p[0] & 0x80) != 0 ? -value : value;
    }

    /** The encoding an AIFF COMM chunk gives: a compression type when it is long enough to
        hold one (JUCE's reader looks for it there in an AIFF file too). */
    void readAiffFormat (juce::InputStream& in, juce::int64 body, juce::int64 size, AudioChunkWalk::Encoding& encoding)
    {
        juce::uint8 comm[22] {};
        if (size < 18 || ! readAt (in, body, comm, (int) juce::jmin ((juce::int64) sizeof (comm), size)))
            return;

        encoding = {};
        encoding.bigEndian = true;
        encoding.channels = (int) juce::ByteOrder::bigEndianShort (comm);
        encoding.claimedFrames = (juce::int64) juce::ByteOrder::bigEndianInt (comm + 2);
        encoding.sampleRate = extendedFloat (comm + 8);

        if (size <= 18)
            return;

        const auto is = [&comm] (const char* type) { return std::memcmp (comm + 18, type, 4) == 0; };

        if (size < 22 || is ("NONE") || is ("twos") || is ("sowt") || is ("fl32") || is ("FL32"))
            return;

        if (is ("fl64") || is ("FL64"))
        {
            encoding.float64 = true;
            encoding.asFloat32 = { body + 18, 4, juce::MemoryBlock ("fl32", 4) };
        }
        else if (is ("ulaw") || is ("ULAW"))
            encoding.unread = juce::String::fromUTF8 ("\xce\xbc-law audio");
        else if (is ("alaw") || is ("ALAW"))
            encoding.unread = "A-law audio";
        else if (is ("ima4"))
            encoding.unread = "IMA ADPCM audio";
        else
            encoding.unread = "audio compressed as \"" + printableName (comm + 18) + "\"";
    }

    /** Whether an FVER chunk holds a version JUCE's reader reads on after (any other stops it). */
    bool isKnownAifcVersion (juce::InputStream& in, juce::int64 body, juce::int64 size)
    {
        juce::uint8 version[4] {};
        return size >= 4 && readAt (in, body, version, 4)
                 && (juce::ByteOrder::bigEndianInt (version) == 0 || juce::ByteOrder::bigEndianInt (version) == 0xa2805140);
    }

    /** The chunk, when its text is not UTF-8, with the UTF-8 of its Latin-1 characters instead,
        and padded to an even size; it replaces the file's bytes up to `next`. */
    bool textAsUtf8 (juce::InputStream& in, const juce::uint8* id, juce::int64 position, juce::int64 size, juce::int64 next, AudioChunkView::Edit& edit)
    {
        juce::MemoryBlock text;
        if (! in.setPosition (position + 8) || in.readIntoMemoryBlock (text, (ssize_t) size) != (size_t) size
             || TextDecoding::isValidUtf8 (text.getData(), text.getSize()))
            return false;

        const auto decoded = TextDecoding::decode (text.getData(), text.getSize());
        const auto bytes = decoded.getNumBytesAsUTF8();

        juce::MemoryOutputStream chunk;
        chunk.write (id, 4);
        chunk.writeInt ((int) bytes);
        chunk.write (decoded.toRawUTF8(), bytes);
        if (bytes % 2 != 0)
            chunk.writeByte (0);

        edit = { position, next - position, chunk.getMemoryBlock() };
        return true;
    }

    void writeSize (juce::MemoryBlock& to, juce::uint64 size, int bytes, bool bigEndian)
    {
        to.setSize ((size_t) bytes);
        for (int i = 0; i < bytes; ++i)
            to[(size_t) i] = (char) (size >> (8 * (bigEndian ? bytes - 1 - i : i)));
    }
}

AudioChunkWalk::Found AudioChunkWalk::walk (juce::InputStream& in, Container container, int maxChannels)
{
    Found found;
    const auto aiff = container == Container::aiff;
    const auto rf64 = container == Container::rf64;
    const auto* audioChunk = aiff ? "SSND" : "data";

    juce::uint8 head[36] {};
    const auto headSize = in.setPosition (0) ? in.read (head, (int) sizeof (head)) : 0;

    // The reader looks for chunks no further than the size the outer chunk gives.
    const auto fileSize = in.getTotalLength();
    auto outerSize = (juce::uint64) readUInt32 (head + 4, aiff);
    juce::uint64 rf64DataSize = 0;

    if (rf64)
    {
        // ds64: the RIFF size and the data size, each 64 bits, from byte 20 on.
        if (headSize < 36 || std::memcmp (head + 12, "ds64", 4) != 0)
        {
            found.damage = "is an RF64 file without its size chunk";
            return found;
        }

        outerSize = juce::ByteOrder::littleEndianInt64 (head + 20);
        rf64DataSize = juce::ByteOrder::littleEndianInt64 (head + 28);
        constexpr auto largest = (juce::uint64) 1 << 62;

        if (outerSize >= largest || rf64DataSize >= largest)
        {
            found.damage = "is an RF64 file whose header claims " + juce::String (juce::jmax (outerSize, rf64DataSize)) + " bytes";
            return found;
        }
    }

    const auto walkEnd = juce::jmin (fileSize, (juce::int64) outerSize + 8);
    AudioChunkPadding padding (in, aiff, walkEnd);
    auto afterAudio = false;

    for (juce::int64 position = 12; position < walkEnd && position + 8 <= fileSize;)
    {
        juce::uint8 chunk[8];
        if (! readAt (in, position, chunk, 8))
            break;

        const auto body = position + 8;
        const auto size = (juce::int64) readUInt32 (chunk + 4, aiff);
        const auto isAudio = std::memcmp (chunk, audioChunk, 4) == 0;
        const auto is = [&chunk] (const char* name) { return std::memcmp (chunk, name, 4) == 0; };

        if (isAudio)
        {
            juce::uint8 offset[4] {};
            const auto skipped = aiff && readAt (in, body, offset, 4) ? 8 + (juce::int64) juce::ByteOrder::bigEndianInt (offset) : (juce::int64) 0;
            found.audioStart = body + skipped;
            found.audioBytes = juce::jmax ((juce::int64) 0, (rf64 ? (juce::int64) rf64DataSize : size) - skipped);

            // Past audio data that claims more than the file holds (or whose size an RF64
            // file keeps elsewhere) the reader has nothing more to read.
            if (size > fileSize - body || rf64)
                break;
        }

        auto damage = ! isAudio && size > fileSize - body
                        ? "has a \"" + printableName (chunk) + "\" chunk of " + juce::String (size) + " bytes, more than the file holds"
                        : describeDamagedContent (in, chunk, body, size, aiff, maxChannels);

        if (damage.isNotEmpty())
        {
            if (! afterAudio)
            {
                found.damage = damage;
                return found;
            }

            // The audio is all there: the reader is not shown the chunk (nor, when its size is
            // wrong, anything after it, as nothing says where the next chunk starts).
            if (size > fileSize - body)
            {
                found.skipped.add (damage + ", after the audio: it and what follows are not read");
                found.edits.push_back ({ position, walkEnd - position, {} });
                break;
            }

            found.skipped.add (damage + ", after the audio: it is not read");
            found.edits.push_back ({ position, 4, juce::MemoryBlock ("JUNK", 4) });
        }
        else if (! aiff && is ("fmt "))
        {
            readWavFormat (in, body, size, found.encoding);
        }
        else if (aiff && is ("COMM"))
        {
            readAiffFormat (in, body, size, found.encoding);
        }
        else if (aiff && is ("FVER") && isKnownAifcVersion (in, body, size))
        {
            // Once JUCE's reader has a version, a format and the sound data, it stops at the
            // first chunk it does not know: the markers and loop after a name or an annotation
            // would go unread. The version tells it nothing more, so the chunk is one it skips.
            found.edits.push_back ({ position, 4, juce::MemoryBlock ("JUNK", 4) });
        }

        // A chunk of odd size is followed by a pad byte, which some writers leave out.
        auto next = body + size + (size & 1);
        const auto padMissing = (size & 1) != 0 && padding.nextAfter (body + size) != next;

        if (padMissing)
            --next;

        if (AudioChunkView::Edit edit; damage.isEmpty() && ! aiff && (is ("iXML") || is ("axml"))
                                         && textAsUtf8 (in, chunk, position, size, next, edit))
            found.edits.push_back (std::move (edit));
        else if (padMissing)
            found.edits.push_back ({ next, 0, juce::MemoryBlock (1, true) });

        afterAudio = afterAudio || isAudio;
        position = next;
    }

    // The outer size grows or shrinks with what the reader is shown.
    juce::int64 change = 0;
    for (const auto& edit : found.edits)
        change += (juce::int64) edit.inserted.getSize() - edit.removed;

    if (change != 0)
    {
        AudioChunkView::Edit size { rf64 ? 20 : 4, rf64 ? 8 : 4, {} };
        writeSize (size.inserted, (juce::uint64) ((juce::int64) outerSize + change), (int) size.removed, aiff);
        found.edits.push_back (std::move (size));
    }

    return found;
}

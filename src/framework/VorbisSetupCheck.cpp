#include "VorbisSetupCheck.h"

#include <vector>

namespace
{
    /** A packet's bits, least significant first, as Vorbis packs them. */
    class PacketBits
    {
    public:
        PacketBits (const unsigned char* d, long n) noexcept : data (d), totalBits ((juce::int64) n * 8) {}

        /** The next n bits (at most 32), or -1 (and at the end from then on) when the packet
            holds fewer. */
        juce::int64 read (int n) noexcept
        {
            if (position + n > totalBits)
            {
                position = totalBits;
                ended = true;
                return -1;
            }

            juce::int64 value = 0;
            for (int i = 0; i < n; ++i, ++position)
                value |= (juce::int64) ((data[position >> 3] >> (position & 7)) & 1) << i;

            return value;
        }

        void skip (juce::int64 bits) noexcept
        {
            ended = ended || position + bits > totalBits;
            position = juce::jmin (totalBits, position + bits);
        }

        /** The whole bytes not yet begun, as libvorbis counts what a header can still hold. */
        juce::int64 bytesLeft() const noexcept  { return (totalBits - position) / 8; }

        bool hasEnded() const noexcept          { return ended; }

    private:
        const unsigned char* data;
        juce::int64 totalBits, position = 0;
        bool ended = false;
    };

    int ilog (juce::int64 v) noexcept
    {
        int bits = 0;
        for (; v > 0; v >>= 1)
            ++bits;
        return bits;
    }

    /** The most values per dimension a codebook of lookup type 1 has: the largest v with
        v^dimensions <= entries. */
    juce::int64 latticeValues (juce::int64 entries, juce::int64 dimensions) noexcept
    {
        const auto fits = [&] (juce::int64 v)
        {
            juce::int64 product = 1;
            for (juce::int64 d = 0; d < dimensions; ++d)
                if ((product *= v) > entries)
                    return false;
            return true;
        };

        juce::int64 v = 1;
        while (fits (v + 1))
            ++v;
        return v;
    }

    /** One codebook as far as what it costs and whether its code is complete. */
    struct Codebook
    {
        juce::int64 dimensions = 0, entries = 0, used = 0, storedValues = 0;
        bool hasValues = false, completeCode = true;
    };

    /** Whether codeword lengths (1 to 32, 0 for an unused entry) make a complete prefix code:
        their weights 2^-length add up to exactly 1. A single entry one bit long is taken as
        it is, and so is a codebook of no used entry. */
    bool makeACompleteCode (const std::vector<juce::uint8>& lengths, juce::int64 used) noexcept
    {
        juce::uint64 weight = 0;   // in units of 2^-32
        for (auto length : lengths)
            if (length > 0)
                weight += (juce::uint64) 1 << (32 - length);

        if (used == 1)
            return weight == (juce::uint64) 1 << 31;

        return used == 0 || weight == (juce::uint64) 1 << 32;
    }

    /** Reads a codebook as libvorbis does; false where libvorbis would refuse the header. */
    bool readCodebook (PacketBits& bits, Codebook& book)
    {
        if (bits.read (24) != 0x564342)
            return false;

        book.dimensions = bits.read (16);
        book.entries = bits.read (24);
        if (bits.hasEnded() || ilog (book.dimensions) + ilog (book.entries) > 24)
            return false;

        // Past the limit the lengths are not read: the codebook is refused for its size.
        if (book.entries > VorbisSetupCheck::maxCodebookEntries)
            return true;

        std::vector<juce::uint8> lengths ((size_t) book.entries, 0);

        if (bits.read (1) == 0)
        {
            const auto sparse = bits.read (1) == 1;
            if (bits.hasEnded() || (book.entries * (sparse ? 1 : 5) + 7) / 8 > bits.bytesLeft())
                return false;

            for (auto& length : lengths)
                if (! sparse || bits.read (1) == 1)
                    length = (juce::uint8) (bits.read (5) + 1);
        }
        else
        {
            auto length = bits.read (5) + 1;

            for (juce::int64 i = 0; i < book.entries; ++length)
            {
                const auto run = bits.read (ilog (book.entries - i));
                if (bits.hasEnded() || length > 32 || run > book.entries - i || (run > 0 && ((run - 1) >> (length - 1)) > 1))
                    return false;

                for (const auto end = i + run; i < end; ++i)
                    lengths[(size_t) i] = (juce::uint8) length;
            }
        }

        if (bits.hasEnded())
            return false;

        for (auto length : lengths)
            book.used += length > 0 ? 1 : 0;

        book.completeCode = makeACompleteCode (lengths, book.used);

        const auto lookup = bits.read (4);
        if (lookup == 1 || lookup == 2)
        {
            bits.skip (64);
            const auto valueBits = bits.read (4) + 1;
            bits.skip (1);

            const auto values = lookup == 2 ? book.entries * book.dimensions
                                            : (book.dimensions == 0 || book.entries < 1 ? 0 : latticeValues (book.entries, book.dimensions));
            if (bits.hasEnded() || (values * valueBits + 7) / 8 > bits.bytesLeft())
                return false;

            bits.skip (values * valueBits);
            book.storedValues = values;
            book.hasValues = true;
            return true;
        }

        return lookup == 0;
    }

    /** Reads past a floor; false where libvorbis would refuse the header. */
    bool skipFloor (PacketBits& bits)
    {
        const auto type = bits.read (16);

        if (type == 0)
        {
            bits.skip (8 + 16 + 16 + 6 + 8);
            bits.skip (8 * (bits.read (4) + 1));
            return ! bits.hasEnded();
        }

        if (type != 1)
            return false;

        const auto partitions = bits.read (5);
        std::vector<juce::int64> classes;
        juce::int64 classCount = 0;
        for (juce::int64 i = 0; i < partitions; ++i)
            classCount = juce::jmax (classCount, (classes.emplace_back (bits.read (4))) + 1);

        std::vector<juce::int64> classDimensions;
        for (juce::int64 c = 0; c < classCount; ++c)
        {
            classDimensions.push_back (bits.read (3) + 1);
            const auto subclasses = bits.read (2);
            if (subclasses > 0)
                bits.skip (8);
            bits.skip (8 << juce::jmax ((juce::int64) 0, subclasses));
        }

        bits.skip (2);
        const auto rangeBits = bits.read (4);
        for (auto c : classes)
            if (c >= 0 && c < (juce::int64) classDimensions.size())
                bits.skip (rangeBits * classDimensions[(size_t) c]);

        return ! bits.hasEnded();
    }

    /** Reads a residue and adds what its decoder's table of partition words takes; false
        where libvorbis would refuse the header. */
    bool readResidue (PacketBits& bits, const std::vector<Codebook>& books, juce::int64& decoderBytes)
    {
        if (bits.read (16) > 2)
            return false;

        bits.skip (24 + 24 + 24);
        const auto partitions = bits.read (6) + 1;
        const auto classbook = bits.read (8);

        int stageBooks = 0;
        for (juce::int64 i = 0; i < partitions; ++i)
        {
            auto cascade = bits.read (3);
            if (bits.read (1) == 1)
                if (const auto high = bits.read (5); high >= 0)
                    cascade |= high << 3;

            for (; cascade > 0; cascade >>= 1)
                stageBooks += (int) (cascade & 1);
        }

        bits.skip (8 * stageBooks);

        if (bits.hasEnded() || classbook < 0 || classbook >= (juce::int64) books.size())
            return false;

        // Every combination of partition classes a word of the class book can name, each with
        // its classes (as libvorbis checks, no more than the class book has entries).
        const auto& book = books[(size_t) classbook];
        juce::int64 words = 1;
        for (juce::int64 d = 0; d < book.dimensions; ++d)
            if ((words *= partitions) > book.entries)
                return false;

        decoderBytes += words * (32 + 4 * book.dimensions);
        return book.dimensions > 0;
    }

    juce::String describeMegabytes (juce::int64 bytes)
    {
        return juce::String ((double) bytes / (1 << 20), 1) + " MB";
    }
}

VorbisSetupCheck::Findings VorbisSetupCheck::check (const unsigned char* packet, long bytes)
{
    Findings findings;
    PacketBits bits (packet, bytes);
    bits.skip (7 * 8);

    const auto count = bits.read (8) + 1;
    std::vector<Codebook> books;
    juce::int64 decoderBytes = 0;

    for (juce::int64 n = 0; n < count && ! bits.hasEnded(); ++n)
    {
        auto& book = books.emplace_back();
        const auto readable = readCodebook (bits, book);

        if (book.entries > maxCodebookEntries)
        {
            findings.damage = "is an Ogg Vorbis file whose setup header's codebook " + juce::String (n) + " has " + juce::String (book.entries)
                            + " entries (at most " + juce::String (maxCodebookEntries) + " are read)";
            return findings;
        }

        if (! readable)
            return findings;

        if (! book.completeCode)
        {
            findings.damage = "is an Ogg Vorbis file whose setup header's codebook " + juce::String (n)
                            + " cannot be decoded (its codeword lengths do not make a complete code)";
            return findings;
        }

        // Held: a byte per entry's length and a long per stored value; decoded: a codeword,
        // an index and a length per used entry, and a float per used value.
        findings.heldBytes += book.entries + 8 * book.storedValues;
        findings.codebookEntries += book.entries;
        decoderBytes += book.used * (9 + (book.hasValues ? 4 * book.dimensions : 0));
    }

    if (bits.hasEnded())
        return findings;

    // The time domain transforms (placeholders, each 0), then the floors.
    bits.skip (16 * (bits.read (6) + 1));

    for (auto floors = bits.read (6) + 1; --floors >= 0;)
        if (! skipFloor (bits))
            return findings;

    for (auto residues = bits.read (6) + 1; --residues >= 0;)
        if (! readResidue (bits, books, decoderBytes))
            return findings;

    if (decoderBytes > maxDecoderBytes)
        findings.damage = "is an Ogg Vorbis file whose setup header takes " + describeMegabytes (decoderBytes) + " to decode (at most "
                        + describeMegabytes (maxDecoderBytes) + ")";

    return findings;
}

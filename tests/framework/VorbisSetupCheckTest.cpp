// Vorbis setup headers read before libvorbis is handed them: a codebook whose codeword lengths
// do not make a complete code is named (libvorbis refuses it only when it first decodes, then
// decodes with it all the same), and what a few bytes declare (a million entries in runs, more
// values or residue tables than a decoder may take) is refused before libvorbis builds it.

#include "framework/VorbisSetupCheck.h"

#include "support/HostileOggFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace vorbisSetupCheckTest
{
namespace
{
    using Bits = lumenara::test::hostileOgg::PacketBits;

    /** A codebook by its codeword lengths (0: unused, which makes it sparse), or by a run of
        2^runBits entries all runBits long. */
    struct Book
    {
        std::vector<int> lengths;
        int runBits = 0;
        juce::int64 dimensions = 1;
        bool withValues = false;
    };

    void append (Bits& bits, const Book& book)
    {
        const auto entries = book.runBits > 0 ? (juce::int64) 1 << book.runBits : (juce::int64) book.lengths.size();
        bits.append (0x564342, 24);
        bits.append (book.dimensions, 16);
        bits.append (entries, 24);

        if (book.runBits > 0)
        {
            bits.append (1, 1);
            bits.append (book.runBits - 1, 5);
            bits.append (entries, book.runBits + 1);
        }
        else
        {
            const auto sparse = std::find (book.lengths.begin(), book.lengths.end(), 0) != book.lengths.end();
            bits.append (0, 1);
            bits.append (sparse ? 1 : 0, 1);
            for (auto length : book.lengths)
            {
                if (sparse)
                    bits.append (length > 0 ? 1 : 0, 1);
                if (length > 0)
                    bits.append (length - 1, 5);
            }
        }

        // Values for each entry and dimension, one bit each.
        bits.append (book.withValues ? 2 : 0, 4);
        if (book.withValues)
        {
            bits.append (0, 64);
            bits.append (0, 4);
            bits.append (0, 1);
            bits.append (0, (int) (entries * book.dimensions));
        }
    }

    /** A setup header of these codebooks, then the time domain, a floor and the count of
        residues that follow. */
    Bits setupUpToResidues (const std::vector<Book>& books, int residues)
    {
        Bits bits;
        bits.append (5, 8);
        for (auto c : std::string ("vorbis"))
            bits.append (c, 8);

        bits.append ((juce::int64) books.size() - 1, 8);
        for (const auto& book : books)
            append (bits, book);

        bits.append (0, 6 + 16);                   // one time domain transform, 0
        bits.append (0, 6);                        // one floor,
        bits.append (1, 16);                       // of type 1
        bits.append (0, 5 + 2 + 4);                // with no partitions
        bits.append (residues - 1, 6);
        return bits;
    }

    /** A residue of that many partition classes with codebook 0 as its class book, up to its
        classes' cascades. */
    void appendResidueUpToCascades (Bits& bits, int classes)
    {
        bits.append (2, 16);
        bits.append (0, 24 * 3);
        bits.append (classes - 1, 6);
        bits.append (0, 8);
    }

    juce::MemoryBlock packetOf (const Bits& bits)
    {
        juce::MemoryBlock packet ((bits.bits.size() + 7) / 8, true);
        for (size_t i = 0; i < bits.bits.size(); ++i)
            if (bits.bits[i])
                packet[i / 8] |= (char) (1 << (i % 8));
        return packet;
    }

    /** A setup header of these codebooks, then the time domain, a floor and that many
        residues, each with two partition classes and codebook 0 as its class book: as far as
        the check reads. */
    juce::MemoryBlock setupOf (const std::vector<Book>& books, int residues = 1)
    {
        auto bits = setupUpToResidues (books, residues);
        for (int r = 0; r < residues; ++r)
        {
            appendResidueUpToCascades (bits, 2);
            bits.append (0, 2 * 4);                // no cascades
        }

        return packetOf (bits);
    }

    VorbisSetupCheck::Findings check (const juce::MemoryBlock& packet)
    {
        return VorbisSetupCheck::check (static_cast<const unsigned char*> (packet.getData()), (long) packet.getSize());
    }
}

TEST (VorbisSetupCheck, ACodebookWhoseLengthsDoNotMakeACompleteCodeIsNamed)
{
    const struct { const char* what; std::vector<Book> books; const char* refusal; } cases[] {
        { "complete", { { { 2, 2, 2, 2 } } }, nullptr },
        { "complete, lengths out of order", { { { 3, 1, 3, 2 } } }, nullptr },
        { "overfull", { { { 1, 1, 2 } } }, "codebook 0 cannot be decoded" },
        { "underfull", { { { 2, 2, 2 } } }, "codebook 0 cannot be decoded" },
        { "a single entry one bit long", { { { 1 } } }, nullptr },
        { "a single entry two bits long", { { { 2 } } }, "codebook 0 cannot be decoded" },
        { "one used entry among unused ones", { { { 0, 1, 0 } } }, nullptr },
        { "no used entry", { { { 0, 0 } } }, nullptr },
        { "65536 entries in a run", { { {}, 16 } }, nullptr },
        { "the second of two", { { { 1, 1 } }, { { 1, 2, 3, 3, 3 } } }, "codebook 1 cannot be decoded" },
    };

    for (const auto& c : cases)
    {
        const auto findings = check (setupOf (c.books));
        if (c.refusal == nullptr)
            EXPECT_TRUE (findings.damage.isEmpty()) << c.what << ": " << findings.damage;
        else
            EXPECT_TRUE (findings.damage.startsWith ("is an Ogg Vorbis file whose setup header's ") && findings.damage.contains (c.refusal))
                << c.what << ": " << findings.damage;
    }
}

TEST (VorbisSetupCheck, WhatAFewBytesDeclareIsRefusedBeforeLibvorbisBuildsIt)
{
    // 2^17 entries take 1.5 MB of libvorbis's stack; 120 codebooks of 2^16, 70 MB of codewords;
    // 64 residues whose class book names 2^16 combinations of classes, 400 MB of tables.
    const std::vector<Book> hundredAndTwenty (120, Book { {}, 16 });
    const struct { const char* what; juce::MemoryBlock packet; const char* refusal; } cases[] {
        { "2^17 entries", setupOf ({ { {}, 17 } }), "codebook 0 has 131072 entries (at most 65536 are read)" },
        { "120 codebooks of 2^16 entries", setupOf (hundredAndTwenty), "setup header takes 67.5 MB to decode (at most 64.0 MB)" },
        { "64 residue tables", setupOf ({ { {}, 16, 16 } }, 64), "setup header takes 384.6 MB to decode" },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (check (c.packet).damage.contains (c.refusal)) << c.what << ": " << check (c.packet).damage;

    // What a header holds and has, for the file's totals: a byte an entry, a long a value.
    const auto held = check (setupOf ({ { { 1, 1 } }, { { 2, 2, 2, 2 }, 0, 3, true } }));
    EXPECT_TRUE (held.damage.isEmpty()) << held.damage;
    EXPECT_EQ (held.heldBytes, 2 + 4 + 8 * 4 * 3);
    EXPECT_EQ (held.codebookEntries, 6);
}

TEST (VorbisSetupCheck, APacketThatEndsBeforeACascadesHighBitsIsLeftToLibvorbis)
{
    // A partition class whose cascade has high bits says so with a flag, then gives them in
    // five bits: a packet that ends between the two is cut short, for libvorbis to refuse, and
    // the bits it lacks are not shifted into the cascade (as -1, undefined; UBSan stops there).
    // The last class has the flag, those before it none: of one or two classes, the count
    // whose packet ends with fewer than five bits after the flag (its padding).
    Bits bits;
    for (int classes = 1; classes <= 2; ++classes)
    {
        bits = setupUpToResidues ({ { { 1, 1 } } }, 1);
        appendResidueUpToCascades (bits, classes);
        for (int c = 0; c < classes; ++c)
        {
            bits.append (0, 3);                    // the low bits
            bits.append (c == classes - 1 ? 1 : 0, 1);
        }

        if ((8 - bits.bits.size() % 8) % 8 < 5)
            break;
    }

    const auto packet = packetOf (bits);
    ASSERT_LT (packet.getSize() * 8 - bits.bits.size(), 5u);

    const auto findings = check (packet);
    EXPECT_TRUE (findings.damage.isEmpty()) << findings.damage;
}
} // namespace vorbisSetupCheckTest

#pragma once

// Ogg Vorbis files as a damaged download can be: encoded by JUCE's writer (libvorbisenc), then
// damaged where libvorbis is hurt, with each page's checksum made right again so that the
// damage reaches the decoder instead of being dropped with its page.

#include "support/HostileAudioFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace lumenara::test::hostileOgg
{
    /** A tone of that many frames, encoded at the lowest quality. Each call's stream has a
        serial number of its own. */
    inline juce::MemoryBlock encode (int frames, int channels = 2, double rate = 48000.0)
    {
        juce::AudioBuffer<float> audio (channels, frames);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                audio.setSample (c, i, 0.4f * std::sin (0.03f * (float) (i * (c + 1))));

        juce::MemoryBlock bytes;
        {
            juce::OggVorbisAudioFormat ogg;
            std::unique_ptr<juce::AudioFormatWriter> writer (ogg.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate,
                                                                                  (unsigned int) channels, 16, {}, 0));
            writer->writeFromAudioSampleBuffer (audio, 0, frames);
        }
        return bytes;
    }

    /** Where a header packet begins: its type byte, then "vorbis". */
    inline size_t headerAt (const juce::MemoryBlock& bytes, char type)
    {
        const char name[] { type, 'v', 'o', 'r', 'b', 'i', 's' };
        const auto* d = static_cast<const char*> (bytes.getData());
        return (size_t) (std::search (d, d + bytes.getSize(), name, name + sizeof (name)) - d);
    }

    /** Where each page starts, as far as the bytes hold whole pages. */
    inline std::vector<size_t> pageStarts (const juce::MemoryBlock& bytes)
    {
        std::vector<size_t> starts;
        const auto* d = static_cast<const juce::uint8*> (bytes.getData());

        for (size_t at = 0; at + 27 <= bytes.getSize() && std::memcmp (d + at, "OggS", 4) == 0;)
        {
            size_t length = 27u + d[at + 26];
            for (size_t i = 0; i < d[at + 26] && at + 27 + i < bytes.getSize(); ++i)
                length += d[at + 27 + i];

            if (at + length > bytes.getSize())
                break;

            starts.push_back (at);
            at += length;
        }

        return starts;
    }

    /** Each whole page's checksum (CRC-32 with polynomial 0x04c11db7 over the page with its
        checksum field as zeros) made right for what the page now holds. */
    inline juce::MemoryBlock withChecksumsFixed (juce::MemoryBlock bytes)
    {
        auto* d = static_cast<juce::uint8*> (bytes.getData());
        const auto starts = pageStarts (bytes);

        for (size_t p = 0; p < starts.size(); ++p)
        {
            const auto at = starts[p];
            const auto end = p + 1 < starts.size() ? starts[p + 1] : bytes.getSize();
            std::memset (d + at + 22, 0, 4);

            juce::uint32 crc = 0;
            for (auto i = at; i < end; ++i)
            {
                crc ^= (juce::uint32) d[i] << 24;
                for (int bit = 0; bit < 8; ++bit)
                    crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
            }

            for (int i = 0; i < 4; ++i)
                d[at + 22 + i] = (juce::uint8) (crc >> (8 * i));
        }

        return bytes;
    }

    /** The first setup header's first codebook with its first codeword one bit longer or
        shorter, so that its lengths no longer make a complete code. libvorbis refuses such a
        codebook only when the first packet is decoded, and decodes with it on the next read:
        in a stereo file, a division by zero that ends the process. */
    inline juce::MemoryBlock withBrokenCodebook (juce::MemoryBlock bytes)
    {
        auto* d = static_cast<juce::uint8*> (bytes.getData());
        const auto setup = headerAt (bytes, 5);
        const auto bit = [&] (size_t n) { return (d[setup + n / 8] >> (n % 8)) & 1; };

        // After the packet's type and name (56 bits), the codebook count (8), the codebook's
        // sync pattern (24), dimensions (16), entries (24), then whether it is ordered (1, it
        // is not from libvorbisenc) and sparse (1): each length, behind a used flag if sparse.
        const auto sparse = bit (129);
        size_t at = 130;
        while (sparse != 0 && bit (at) == 0)
            ++at;
        at += sparse;

        d[setup + at / 8] ^= (juce::uint8) (1u << (at % 8));
        return withChecksumsFixed (std::move (bytes));
    }

    /** The last page made to carry that stream serial number. */
    inline juce::MemoryBlock withSerialOnLastPage (juce::MemoryBlock bytes, juce::uint32 serial)
    {
        const auto at = pageStarts (bytes).back();
        for (int i = 0; i < 4; ++i)
            bytes[at + 14 + (size_t) i] = (char) (serial >> (8 * i));
        return withChecksumsFixed (std::move (bytes));
    }

    /** The identification header's codec name made another ("vorbiz"). */
    inline juce::MemoryBlock withAnotherCodec (juce::MemoryBlock bytes)
    {
        bytes[headerAt (bytes, 1) + 6] = 'z';
        return withChecksumsFixed (std::move (bytes));
    }

    /** A packet's bits, least significant first, as Vorbis packs them. */
    struct PacketBits
    {
        std::vector<bool> bits;
        size_t position = 0;

        juce::int64 read (int n)
        {
            juce::int64 value = 0;
            for (int i = 0; i < n; ++i)
                value |= (juce::int64) (position < bits.size() && bits[position++]) << i;
            return value;
        }

        /** The value's n lowest bits; past its 64, zeros (a run of padding in one call). */
        void append (juce::int64 value, int n)
        {
            for (int i = 0; i < n; ++i)
                bits.push_back (i < 64 && ((value >> i) & 1) != 0);
        }
    };

    inline int ilog (juce::int64 v)
    {
        int n = 0;
        for (; v > 0; v >>= 1)
            ++n;
        return n;
    }

    /** Where the codebooks of a setup header end (its time domain count follows). */
    inline size_t codebooksEnd (PacketBits packet)
    {
        packet.position = 56;
        for (auto books = packet.read (8) + 1; --books >= 0;)
        {
            packet.position += 24;
            const auto dimensions = packet.read (16), entries = packet.read (24);

            if (packet.read (1) == 0)
            {
                const auto sparse = packet.read (1) == 1;
                for (juce::int64 e = 0; e < entries; ++e)
                    if (! sparse || packet.read (1) == 1)
                        packet.position += 5;
            }
            else
            {
                packet.position += 5;
                for (juce::int64 e = 0; e < entries;)
                    e += packet.read (ilog (entries - e));
            }

            if (const auto lookup = packet.read (4); lookup == 1 || lookup == 2)
            {
                packet.position += 64;
                const auto valueBits = packet.read (4) + 1;
                packet.position += 1;

                juce::int64 values = entries * dimensions;
                if (lookup == 1)   // the most values v per dimension with v^dimensions <= entries
                    for (values = 1; std::pow ((double) values + 1, (double) dimensions) <= (double) entries;)
                        ++values;

                packet.position += (size_t) (values * valueBits);
            }
        }

        return packet.position;
    }

    /** The first setup header with a codebook added that no floor or residue uses: 2^bits
        entries whose codewords are all that many bits long, which takes a dozen bytes (the
        lengths come as one run). libvorbis sorts a codebook's codewords in arrays on the
        stack, twelve bytes an entry: with 2^20 entries, on the first read, the stack
        overflows. The pages after the first are laid out anew: the comment and setup headers
        on one, then the audio's, numbered on from it. */
    inline juce::MemoryBlock withCodebookAdded (const juce::MemoryBlock& bytes, int bits)
    {
        const auto* d = static_cast<const juce::uint8*> (bytes.getData());
        const auto starts = pageStarts (bytes);

        // The comment and setup headers, from the second page on.
        std::vector<juce::MemoryBlock> packets (1);
        size_t next = 1;
        for (; packets.size() < 3; ++next)
        {
            const auto page = starts[next];
            for (size_t i = 0, at = page + 27u + d[page + 26]; i < d[page + 26]; at += d[page + 27 + i++])
            {
                packets.back().append (d + at, d[page + 27 + i]);
                if (d[page + 27 + i] < 255)
                    packets.emplace_back();
            }
        }

        PacketBits setup, added;
        for (size_t i = 0; i < packets[1].getSize() * 8; ++i)
            setup.bits.push_back (((packets[1][i / 8] >> (i % 8)) & 1) != 0);

        const auto end = codebooksEnd (setup);
        setup.position = 56;
        added.bits.assign (setup.bits.begin(), setup.bits.begin() + 56);
        added.append (setup.read (8) + 1, 8);
        added.bits.insert (added.bits.end(), setup.bits.begin() + 64, setup.bits.begin() + (long) end);
        added.append (0x564342, 24);
        added.append (1, 16);
        added.append ((juce::int64) 1 << bits, 24);
        added.append (1, 1);                                 // lengths in runs
        added.append (bits - 1, 5);                          // from this length on,
        added.append ((juce::int64) 1 << bits, bits + 1);    // every entry at the first
        added.append (0, 4);                                 // no values
        added.bits.insert (added.bits.end(), setup.bits.begin() + (long) end, setup.bits.end());

        juce::MemoryBlock newSetup ((added.bits.size() + 7) / 8, true);
        for (size_t i = 0; i < added.bits.size(); ++i)
            if (added.bits[i])
                newSetup[i / 8] |= (char) (1 << (i % 8));

        juce::MemoryOutputStream out, lacing, content;
        for (const auto* packet : { &packets[0], &newSetup })
        {
            for (auto left = packet->getSize(); ; left -= 255)
            {
                lacing.writeByte ((char) juce::jmin ((size_t) 255, left));
                if (left < 255)
                    break;
            }
            content.write (packet->getData(), packet->getSize());
        }

        out.write (d, starts[1] + 26);
        out.writeByte ((char) lacing.getDataSize());
        out << lacing.getMemoryBlock() << content.getMemoryBlock();

        for (auto p = next; p < starts.size(); ++p)
        {
            juce::MemoryBlock page (d + starts[p], (p + 1 < starts.size() ? starts[p + 1] : bytes.getSize()) - starts[p]);
            const auto sequence = juce::ByteOrder::littleEndianInt (d + starts[p] + 18) - (juce::uint32) (next - 2);
            for (size_t i = 0; i < 4; ++i)
                page[18 + i] = (char) (sequence >> (8 * i));
            out << page;
        }

        return withChecksumsFixed (out.getMemoryBlock());
    }

    inline juce::uint32 serialOf (const juce::MemoryBlock& bytes)
    {
        return juce::ByteOrder::littleEndianInt (static_cast<const char*> (bytes.getData()) + 14);
    }

    inline juce::MemoryBlock chain (const juce::MemoryBlock& first, const juce::MemoryBlock& second)
    {
        auto both = first;
        both.append (second.getData(), second.getSize());
        return both;
    }

    /** The pages up to the one that ends the setup header: a stream of headers and no audio. */
    inline juce::MemoryBlock headersOnly (const juce::MemoryBlock& bytes)
    {
        const auto* d = static_cast<const juce::uint8*> (bytes.getData());
        auto starts = pageStarts (bytes);
        starts.push_back (bytes.getSize());

        // The page the setup header begins on, then on while a page's last segment is whole
        // (255 bytes: the packet goes on on the next page).
        auto page = (size_t) (std::upper_bound (starts.begin(), starts.end(), headerAt (bytes, 5)) - starts.begin()) - 1;
        while (page + 2 < starts.size() && d[starts[page] + 27 + d[starts[page] + 26] - 1] == 255)
            ++page;

        return { d, starts[page + 1] };
    }

    /** Ogg files an audio reader is handed and what must come of them, as hostile::Case. */
    inline std::vector<hostile::Case> damagedOggFiles()
    {
        const auto stereo = encode (9600), mono = encode (4800, 1);
        auto cut = stereo;
        cut.setSize (headerAt (stereo, 5) + 100);

        // A serial number neither stream of the chain has.
        auto otherSerial = serialOf (stereo) + 1;
        while (otherSerial == serialOf (mono))
            ++otherSerial;

        return {
            { "sound.ogg", stereo, nullptr, 9600 },
            { "chained.ogg", chain (mono, stereo), nullptr, 14400 },
            { "broken-codebook.ogg", withBrokenCodebook (stereo), "cannot be decoded (its codeword lengths do not make a complete code)" },
            { "broken-codebook-in-part-2.ogg", chain (mono, withBrokenCodebook (stereo)), "cannot be decoded (its codeword lengths do not make a complete code)" },
            { "last-page-of-no-stream.ogg", withSerialOnLastPage (chain (mono, stereo), otherSerial), "a page of a stream that did not begin" },
            { "another-codec.ogg", withAnotherCodec (stereo), "holds no Vorbis audio" },
            { "cut-in-its-headers.ogg", cut, "ends before its headers do" },
            { "codebook-of-2^16-entries.ogg", withCodebookAdded (stereo, 16), nullptr, 9600 },
            { "codebook-of-2^20-entries.ogg", withCodebookAdded (stereo, 20), "has 1048576 entries (at most 65536 are read)" },

            // JUCE's reader plays a chained file at its first part's channels and rate: a later
            // part with fewer channels was read past libvorbis's buffers, one at another rate
            // played at the wrong speed.
            { "chained-agreeing.ogg", chain (stereo, encode (4800)), nullptr, 14400 },
            { "chained-mono-after-stereo.ogg", chain (stereo, mono), "part 2 has fewer channels (1) than part 1 (2)" },
            // (Four channels rather than six: libvorbisenc's setup for six leaks.)
            { "chained-two-after-four-channels.ogg", chain (encode (4800, 4), stereo), "part 2 has fewer channels (2) than part 1 (4)" },
            { "chained-mono-third.ogg", chain (chain (stereo, encode (4800)), mono), "part 3 has fewer channels (1) than part 1 (2)" },
            { "chained-another-rate.ogg", chain (stereo, encode (4410, 2, 44100.0)), "part 2 runs at 44100 Hz and part 1 at 48000 Hz" },

            // Parts of headers alone: libvorbisfile looked for the first part's audio in the
            // next and left every part's headers allocated.
            { "chained-headers-only.ogg", chain (chain (headersOnly (stereo), headersOnly (encode (4800))), headersOnly (encode (4800))),
              "part 1 holds headers but no audio" },
            { "chained-headers-only-between.ogg", chain (chain (stereo, headersOnly (encode (4800))), encode (4800)),
              "part 2 holds headers but no audio" },
        };
    }
}

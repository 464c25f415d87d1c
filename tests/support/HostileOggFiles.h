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
    /** A tone of that many frames at 48 kHz, encoded at the lowest quality. */
    inline juce::MemoryBlock encode (int frames, int channels = 2)
    {
        juce::AudioBuffer<float> audio (channels, frames);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                audio.setSample (c, i, 0.4f * std::sin (0.03f * (float) (i * (c + 1))));

        juce::MemoryBlock bytes;
        {
            juce::OggVorbisAudioFormat ogg;
            std::unique_ptr<juce::AudioFormatWriter> writer (ogg.createWriterFor (new juce::MemoryOutputStream (bytes, false), 48000.0,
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
            { "broken-codebook.ogg", withBrokenCodebook (stereo), "setup header holds a codebook that cannot be decoded" },
            { "broken-codebook-in-part-2.ogg", chain (mono, withBrokenCodebook (stereo)), "setup header holds a codebook that cannot be decoded" },
            { "last-page-of-no-stream.ogg", withSerialOnLastPage (chain (mono, stereo), otherSerial), "a page of a stream that did not begin" },
            { "another-codec.ogg", withAnotherCodec (stereo), "holds no Vorbis audio" },
            { "cut-in-its-headers.ogg", cut, "ends before its headers do" },
        };
    }
}

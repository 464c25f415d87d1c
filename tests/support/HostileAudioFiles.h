#pragma once

// Audio files as damaged or hostile downloads are: headers that claim what the file does not
// hold, rates and channel counts no audio has, junk under an audio file's name. Each is built
// byte by byte, small, and named by what is wrong with it.

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace lumenara::test::hostile
{
    /** The fields of a RIFF WAVE file; data holds frames of 16-bit samples (or zeros). */
    struct Wav
    {
        int channels = 1, rate = 48000, bits = 16, format = 1;
        int frames = 64;
        juce::int64 claimedDataBytes = -1;   // the data chunk's size field; -1 for the true size
        int fmtBytes = 16;                   // the fmt chunk's size, its fields cut to it
        bool withFmt = true, withData = true;
        bool extensible = false;             // WAVE_FORMAT_EXTENSIBLE: a 40-byte fmt chunk of PCM
        std::vector<std::pair<const char*, juce::MemoryBlock>> chunks;   // before the data
    };

    inline juce::MemoryBlock wav (const Wav& w)
    {
        juce::MemoryOutputStream body;
        body.write ("WAVE", 4);

        if (w.withFmt)
        {
            juce::MemoryOutputStream fmt;
            const auto blockAlign = w.channels * w.bits / 8;
            fmt.writeShort ((short) (w.extensible ? 0xfffe : w.format));
            fmt.writeShort ((short) w.channels);
            fmt.writeInt (w.rate);
            fmt.writeInt ((int) ((juce::int64) w.rate * blockAlign));   // wraps for thousands of channels
            fmt.writeShort ((short) blockAlign);
            fmt.writeShort ((short) w.bits);

            if (w.extensible)
            {
                const juce::uint8 pcm[] { 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
                fmt.writeShort (22);
                fmt.writeShort ((short) w.bits);
                fmt.writeInt (-1);   // every speaker position
                fmt.write (pcm, sizeof (pcm));
            }

            const auto fmtBytes = w.extensible ? (int) fmt.getDataSize() : w.fmtBytes;
            body.write ("fmt ", 4);
            body.writeInt (fmtBytes);
            body.write (fmt.getData(), (size_t) juce::jmin (fmtBytes, (int) fmt.getDataSize()));
        }

        for (const auto& [id, content] : w.chunks)
        {
            body.write (id, 4);
            body.writeInt ((int) content.getSize());
            body << content;
            if (content.getSize() % 2 != 0)
                body.writeByte (0);
        }

        if (w.withData)
        {
            const auto bytes = juce::jmax (0, w.frames * w.channels * juce::jmax (w.bits, 0) / 8);
            body.write ("data", 4);
            body.writeInt ((int) (w.claimedDataBytes >= 0 ? w.claimedDataBytes : bytes));
            for (int i = 0; i < bytes / 2; ++i)
                body.writeShort ((short) (8000.0 * std::sin (0.1 * i)));
        }

        juce::MemoryOutputStream file;
        file.write ("RIFF", 4);
        file.writeInt ((int) body.getDataSize());
        file.write (body.getData(), body.getDataSize());
        return file.getMemoryBlock();
    }

    /** A WAV file whose first chunk (a "LIST") claims more bytes than the file holds. */
    inline juce::MemoryBlock wavWithOversizedChunk()
    {
        auto data = wav ({});
        juce::MemoryOutputStream file;
        file.write (data.getData(), 12);
        file.write ("LIST", 4);
        file.writeInt ((int) 0xfffffff0u);
        file.write (static_cast<const char*> (data.getData()) + 12, data.getSize() - 12);
        return file.getMemoryBlock();
    }

    /** An RF64 file whose ds64 chunk gives the RIFF and data sizes, with 64 frames of data. */
    inline juce::MemoryBlock rf64 (juce::uint64 riffSize, juce::uint64 dataSize)
    {
        juce::MemoryOutputStream file;
        file.write ("RF64", 4);
        file.writeInt (-1);
        file.write ("WAVE", 4);
        file.write ("ds64", 4);
        file.writeInt (28);
        file.writeInt64 ((juce::int64) riffSize);
        file.writeInt64 ((juce::int64) dataSize);
        file.writeInt64 (0);
        file.writeInt (0);
        file.write ("fmt ", 4);
        file.writeInt (16);
        file.writeShort (1);
        file.writeShort (1);
        file.writeInt (48000);
        file.writeInt (96000);
        file.writeShort (2);
        file.writeShort (16);
        file.write ("data", 4);
        file.writeInt (-1);
        for (int i = 0; i < 64; ++i)
            file.writeShort ((short) (i * 300));
        return file.getMemoryBlock();
    }

    /** The fields of an AIFF file's COMM chunk (an AIFC file's when it names a compression
        type), and chunks to put before its sound data. */
    struct Aiff
    {
        double rate = 48000.0;
        int channels = 1, bits = 16;
        int frames = 64;   // what the COMM chunk claims; the data holds 64
        const char* compression = nullptr;
        std::vector<std::pair<const char*, juce::MemoryBlock>> chunks;
        bool soundDataFirst = false;   // before the COMM chunk, which then has the last word on the length
    };

    /** A rate as the 80-bit float an AIFF COMM chunk stores (NaN and infinity included). */
    inline void writeExtended (juce::OutputStream& out, double rate)
    {
        juce::uint16 exponent = 0;
        juce::uint64 mantissa = 0;

        if (std::isnan (rate))      { exponent = 0x7fff; mantissa = 0xc000000000000000ull; }
        else if (std::isinf (rate)) { exponent = 0x7fff; mantissa = 0x8000000000000000ull; }
        else if (rate > 0.0)
        {
            int e = 0;
            const auto fraction = std::frexp (rate, &e);   // rate = fraction * 2^e, fraction in [0.5, 1)
            exponent = (juce::uint16) (16383 + e - 1);
            mantissa = (juce::uint64) std::ldexp (fraction, 64);
        }

        out.writeShortBigEndian ((short) exponent);
        out.writeInt64BigEndian ((juce::int64) mantissa);
    }

    /** An AIFF file at a rate given as the 80-bit float the format stores, with 64 frames of
        16-bit data for up to eight of its channels. */
    inline juce::MemoryBlock aiff (const Aiff& a)
    {
        juce::MemoryOutputStream comm;
        comm.writeShortBigEndian ((short) a.channels);
        comm.writeIntBigEndian (a.frames);
        comm.writeShortBigEndian ((short) a.bits);
        writeExtended (comm, a.rate);

        if (a.compression != nullptr)
        {
            comm.write (a.compression, 4);
            comm.writeShort (0);   // an empty name, padded to an even size
        }

        const auto channelsOfData = juce::jlimit (1, 8, a.channels);
        juce::MemoryOutputStream sound;
        sound.writeIntBigEndian (0);
        sound.writeIntBigEndian (0);
        for (int i = 0; i < 64 * channelsOfData; ++i)
            sound.writeShortBigEndian ((short) (i * 300));

        std::vector<std::pair<const char*, juce::MemoryBlock>> chunks { { "COMM", comm.getMemoryBlock() } };
        chunks.insert (chunks.end(), a.chunks.begin(), a.chunks.end());
        chunks.insert (a.soundDataFirst ? chunks.begin() : chunks.end(), { "SSND", sound.getMemoryBlock() });

        juce::MemoryOutputStream body;
        body.write (a.compression != nullptr ? "AIFC" : "AIFF", 4);

        for (const auto& [id, content] : chunks)
        {
            body.write (id, 4);
            body.writeIntBigEndian ((int) content.getSize());
            body << content;
            if (content.getSize() % 2 != 0)
                body.writeByte (0);
        }

        juce::MemoryOutputStream file;
        file.write ("FORM", 4);
        file.writeIntBigEndian ((int) body.getDataSize());
        file.write (body.getData(), body.getDataSize());
        return file.getMemoryBlock();
    }

    inline juce::MemoryBlock aiff (double rate, int channels)
    {
        Aiff a;
        a.rate = rate;
        a.channels = channels;
        return aiff (a);
    }

    /** A chunk's content: a big-endian 16-bit count and nothing after it. */
    inline juce::MemoryBlock countAlone (int count)
    {
        juce::MemoryOutputStream content;
        content.writeShortBigEndian ((short) count);
        return content.getMemoryBlock();
    }

    /** A FLAC file of its STREAMINFO alone, claiming that many frames at 48 kHz, 16 bits, in
        blocks of blockSize frames (mono unless told). */
    inline juce::MemoryBlock flacClaiming (juce::uint64 frames, int blockSize = 4096, int channels = 1)
    {
        juce::MemoryOutputStream file;
        file.write ("fLaC", 4);
        file.writeByte ((char) 0x80);   // the last metadata block, STREAMINFO
        file.writeByte (0);
        file.writeByte (0);
        file.writeByte (34);
        file.writeShortBigEndian ((short) blockSize);
        file.writeShortBigEndian ((short) blockSize);
        for (int i = 0; i < 6; ++i)
            file.writeByte (0);
        const auto packed = ((juce::uint64) 48000 << 44) | ((juce::uint64) (channels - 1) << 41) | ((juce::uint64) 15 << 36) | (frames & 0xfffffffffull);
        file.writeInt64BigEndian ((juce::int64) packed);
        for (int i = 0; i < 16; ++i)
            file.writeByte (0);
        return file.getMemoryBlock();
    }

    inline juce::MemoryBlock noise (int bytes, int seed)
    {
        juce::Random random (seed);
        juce::MemoryBlock block ((size_t) bytes);
        for (size_t i = 0; i < block.getSize(); ++i)
            block[i] = (char) random.nextInt (256);
        return block;
    }

    /** What a download that a service answered with an error page holds. */
    inline juce::MemoryBlock webPage()
    {
        const juce::String page ("<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title></head>\n"
                                 "<body><h1>502 Bad Gateway</h1></body></html>\n");
        return juce::MemoryBlock (page.toRawUTF8(), page.getNumBytesAsUTF8());
    }

    /** An ID3v2 tag whose size (28 bits in four bytes of seven) claims that many bytes, with
        a few bytes of it there. */
    inline juce::MemoryBlock id3TagClaiming (juce::uint32 bytes)
    {
        juce::MemoryOutputStream file;
        file.write ("ID3\x04\0\0", 6);
        for (int shift = 21; shift >= 0; shift -= 7)
            file.writeByte ((char) ((bytes >> shift) & 0x7f));
        file.write ("TIT2", 4);
        return file.getMemoryBlock();
    }

    /** MPEG audio sync words, and nothing that completes a frame header. */
    inline juce::MemoryBlock syncWords (int count)
    {
        juce::MemoryOutputStream file;
        for (int i = 0; i < count; ++i)
            file.writeShortBigEndian ((short) 0xfffb);
        return file.getMemoryBlock();
    }

    inline juce::File write (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    /** A file an audio reader is handed, and what must come of it: refused with a reason the
        message holds, or read with as many frames as the file really holds. */
    struct Case
    {
        const char* fileName;
        juce::MemoryBlock bytes;
        const char* refusal;   // nullptr: read
        juce::int64 frames = 0;
    };

    inline std::vector<Case> damagedAudioFiles()
    {
        Wav oneHertz, fast, noChannels, noBits, fmtOfSizeZero, noFmt, noData, claimsMore, extensibleHuge, brokenAxml, brokenIxml, soundIxml, latinIxml, extensibleStereo;
        oneHertz.rate = 1;
        oneHertz.frames = 4800;
        fast.rate = 2000000;
        noChannels.channels = 0;
        noBits.bits = 0;
        fmtOfSizeZero.fmtBytes = 0;
        noFmt.withFmt = false;
        noData.withData = false;
        claimsMore.claimedDataBytes = 0x7ffffff0;
        extensibleHuge.extensible = true;
        extensibleHuge.channels = 0xf201;
        extensibleHuge.frames = 0;

        // XML whose last character is cut short: a lead byte without its continuation bytes.
        const auto bytesOf = [] (const char* text) { return juce::MemoryBlock (text, std::strlen (text)); };
        const auto cutXml = bytesOf ("<ebucore:ebuCoreMain>\xf0\x9f");
        brokenAxml.chunks.push_back ({ "axml", cutXml });
        brokenIxml.chunks.push_back ({ "iXML", cutXml });
        soundIxml.chunks.push_back ({ "iXML", bytesOf ("<BWFXML>caf\xc3\xa9</BWFXML>") });
        // Latin-1, as some field recorders write: read as the Latin-1 characters, as is text cut short.
        latinIxml.chunks.push_back ({ "iXML", bytesOf ("<BWFXML>Caf\xe9</BWFXML>") });
        extensibleStereo.extensible = true;
        extensibleStereo.channels = 2;

        Aiff sixBits, manyChannels, markers, comments, someMarkers;
        sixBits.compression = "sowt";
        sixBits.bits = 6;
        sixBits.soundDataFirst = true;
        manyChannels.channels = 0xf201;
        manyChannels.soundDataFirst = true;
        manyChannels.frames = 1;
        markers.chunks.push_back ({ "MARK", countAlone (0xffff) });
        comments.chunks.push_back ({ "COMT", countAlone (0xffff) });

        juce::MemoryOutputStream twoMarkers;   // at frames 0 and 32, named "a" and "bc"
        twoMarkers.writeShortBigEndian (2);
        twoMarkers.writeShortBigEndian (1);
        twoMarkers.writeIntBigEndian (0);
        twoMarkers.write ("\x01" "a", 2);
        twoMarkers.writeShortBigEndian (2);
        twoMarkers.writeIntBigEndian (32);
        twoMarkers.write ("\x02" "bc\0", 4);
        someMarkers.chunks.push_back ({ "MARK", twoMarkers.getMemoryBlock() });

        return {
            { "claims-more.wav", wav (claimsMore), nullptr, 64 },
            { "one-hertz.wav", wav (oneHertz), "sample rate of 1 Hz" },
            { "two-megahertz.wav", wav (fast), "sample rate of 2000000 Hz" },
            { "no-channels.wav", wav (noChannels), "not an audio file that can be read" },
            { "no-bits.wav", wav (noBits), "not an audio file that can be read" },
            { "fmt-of-size-zero.wav", wav (fmtOfSizeZero), "not an audio file that can be read" },
            { "no-fmt.wav", wav (noFmt), "not an audio file that can be read" },
            { "no-data.wav", wav (noData), "holds no audio frames" },
            { "oversized-chunk.wav", wavWithOversizedChunk(), "more than the file holds" },
            { "rf64-huge.wav", rf64 (0x7fffffffffffffffull, 0x7fffffffffffff00ull), "RF64" },
            { "rf64-claims-more.wav", rf64 (200, 1 << 20), nullptr, 64 },
            { "flac-header-only.flac", flacClaiming (((juce::uint64) 1 << 36) - 1), "holds no audio frames" },
            { "nan-rate.aiff", aiff (std::nan (""), 1), "not an audio file that can be read" },
            { "infinite-rate.aiff", aiff (HUGE_VAL, 1), "not an audio file that can be read" },
            { "zero-rate.aiff", aiff (0.0, 1), "not an audio file that can be read" },
            { "no-channels.aiff", aiff (48000.0, 0), "not an audio file that can be read" },
            { "good.aiff", aiff (48000.0, 2), nullptr, 64 },
            { "six-bit.aifc", aiff (sixBits), "6-bit samples" },
            { "0xf201-channels.aiff", aiff (manyChannels), "channels, and 1 to 64 are read" },
            { "markers-past-their-chunk.aiff", aiff (markers), "\"MARK\" chunk of 2 bytes that claims 65535 markers" },
            { "comments-past-their-chunk.aiff", aiff (comments), "\"COMT\" chunk of 2 bytes that claims 65535 comments" },
            { "two-markers.aiff", aiff (someMarkers), nullptr, 64 },
            { "extensible-stereo.wav", wav (extensibleStereo), nullptr, 64 },
            { "extensible-0xf201-channels.wav", wav (extensibleHuge), "has 61953 channels" },
            { "broken-axml.wav", wav (brokenAxml), nullptr, 64 },
            { "broken-ixml.wav", wav (brokenIxml), nullptr, 64 },
            { "ixml.wav", wav (soundIxml), nullptr, 64 },
            { "latin-1-ixml.wav", wav (latinIxml), nullptr, 64 },
            { "noise.wav", noise (8192, 1), "not an audio file that can be read" },
            { "noise.flac", noise (8192, 2), "not an audio file that can be read" },
            { "noise.mp3", noise (8192, 3), "MP3" },
            { "wav-data.mp3", wav ({}), nullptr, 64 },
            { "error-page_p.mp3", webPage(), "is a web page (HTML), not audio" },
            { "tag-past-end.mp3", id3TagClaiming (1 << 20), "has an ID3v2 tag of 1048586 bytes, more than the file holds" },
            { "sync-words.mp3", syncWords (4096), "is named as an MP3 file but begins with neither an ID3v2 tag nor an MPEG audio frame" },
        };
    }
}

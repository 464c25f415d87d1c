#pragma once

// Sample banks whose audio is damaged where libFLAC's search of a stream is hurt. The importer
// gives a bank's FLAC a seek point at every frame; two neighbouring points whose stream offsets
// have bit 31 set send a seek between them to a position past 2 GB, which JUCE hands to the
// file as a negative one. Those two bytes are all the damage; the bank's shape decides when
// the decoder meets them.

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace lumenara::test::damagedBank
{
    /** An instrument of two regions of a mono 48 kHz tone, laid out one after the other in its
        bank's audio, and the frame of the seek point to damage (with the next one). */
    struct Shape
    {
        const char* name;
        int firstFrames, firstSounding, secondFrames;
        juce::int64 damagedPoint;
    };

    /** The load reads the second region's first frames (from frame 20480 on) when nothing of
        the file is left to read: libFLAC read all of its 4 KB with the headers. */
    inline const Shape whileLoading { "Seek While Loading", 24000, 4800, 4800, 20480 };

    /** The load reads the second region up to the file's end; the background decoding then goes
        back for the first region's frames after those the load read (from frame 12288 on). */
    inline const Shape inTheBackground { "Seek In The Background", 48000, 48000, 4800, 12288 };

    inline bool writeTone (const juce::File& file, int frames, int sounding, double frequency)
    {
        juce::AudioBuffer<float> tone (1, frames);
        for (int i = 0; i < frames; ++i)
            tone.setSample (0, i, i < sounding ? 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / 48000.0) : 0.0f);

        file.deleteFile();
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (file.createOutputStream().release(), 48000.0, 1, 16, {}, 0));
        return writer != nullptr && writer->writeFromAudioSampleBuffer (tone, 0, frames);
    }

    /** Writes the shape's two samples and its SFZ text (named after the shape) into the folder;
        returns the SFZ file. */
    inline juce::File writeInstrument (const juce::File& folder, const Shape& shape)
    {
        folder.createDirectory();
        writeTone (folder.getChildFile ("low.wav"), shape.firstFrames, shape.firstSounding, 220.0);
        writeTone (folder.getChildFile ("high.wav"), shape.secondFrames, shape.secondFrames, 330.0);

        const auto sfz = folder.getChildFile (juce::String (shape.name) + ".sfz");
        sfz.replaceWithText ("<region> sample=low.wav lokey=0 hikey=60 pitch_keycenter=57\n"
                             "<region> sample=high.wav lokey=61 hikey=127 pitch_keycenter=64\n");
        return sfz;
    }

    /** The FLAC with bit 31 set in the stream offsets of the seek point at that frame and of the
        one after it; unchanged when it has no such points. */
    inline juce::MemoryBlock withSeekPointsPast2GB (juce::MemoryBlock flac, juce::int64 frame)
    {
        auto* d = static_cast<juce::uint8*> (flac.getData());
        const auto size = flac.getSize();

        for (size_t block = 4; block + 4 <= size;)
        {
            const auto length = ((size_t) d[block + 1] << 16) | ((size_t) d[block + 2] << 8) | d[block + 3];

            if ((d[block] & 0x7f) == 3)   // SEEKTABLE: 18-byte points of sample number, offset, frames
            {
                for (size_t point = block + 4; point + 36 <= block + 4 + length && point + 36 <= size; point += 18)
                {
                    if ((juce::int64) juce::ByteOrder::bigEndianInt64 (d + point) == frame)
                    {
                        d[point + 12] |= 0x80;
                        d[point + 18 + 12] |= 0x80;
                        break;
                    }
                }
            }

            if ((d[block] & 0x80) != 0)
                break;

            block += 4 + length;
        }

        return flac;
    }
}

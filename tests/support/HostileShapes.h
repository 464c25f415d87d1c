#pragma once

// Files of an ordinary size whose shape makes the work or the memory they cost grow far
// beyond their size: MIDI files with a hundred thousand events at one instant or tens of
// thousands of tracks or tempo changes, and a FLAC file of constant blocks that decodes to
// hours of audio. Each is built here, at the size the caller asks for.

#include "HostileAudioFiles.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

namespace lumenara::test::shapes
{
    constexpr int ticksPerQuarter = 480;

    inline juce::MidiFile midiFile (const std::vector<juce::MidiMessageSequence>& tracks)
    {
        juce::MidiFile file;
        file.setTicksPerQuarterNote (ticksPerQuarter);
        for (const auto& track : tracks)
            file.addTrack (track);
        return file;
    }

    /** count note-ons at tick 0 on channel 1, their notes climbing through all 128 again and
        again, then one note-off a quarter note later. */
    inline juce::MidiFile noteOnsAtOneInstant (int count)
    {
        juce::MidiMessageSequence track;
        for (int i = 0; i < count; ++i)
            track.addEvent (juce::MidiMessage::noteOn (1, i % 128, (juce::uint8) (1 + i % 127)), 0.0);
        track.addEvent (juce::MidiMessage::noteOff (1, 60), ticksPerQuarter);
        return midiFile ({ track });
    }

    /** A note-on, count pitch bends at tick 0, and the note-off a quarter note later. */
    inline juce::MidiFile bendsAtOneInstant (int count)
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0);
        for (int i = 0; i < count; ++i)
            track.addEvent (juce::MidiMessage::pitchWheel (1, (i * 61) % 16384), 0.0);
        track.addEvent (juce::MidiMessage::noteOff (1, 60), ticksPerQuarter);
        return midiFile ({ track });
    }

    /** count tracks, track t playing note 36 + t % 48 on channel 1 + t % 16 for a quarter note
        from tick 0. */
    inline juce::MidiFile manyTracks (int count)
    {
        std::vector<juce::MidiMessageSequence> tracks ((size_t) count);
        for (int t = 0; t < count; ++t)
        {
            tracks[(size_t) t].addEvent (juce::MidiMessage::noteOn (1 + t % 16, 36 + t % 48, (juce::uint8) 100), 0.0);
            tracks[(size_t) t].addEvent (juce::MidiMessage::noteOff (1 + t % 16, 36 + t % 48), ticksPerQuarter);
        }
        return midiFile (tracks);
    }

    /** A track of count tempo changes, one a tick from tick 1 on, and a track of one note. */
    inline juce::MidiFile tempoChanges (int count)
    {
        juce::MidiMessageSequence tempos, notes;
        for (int i = 0; i < count; ++i)
            tempos.addEvent (juce::MidiMessage::tempoMetaEvent (300000 + i % 200000), 1.0 + i);
        notes.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0);
        notes.addEvent (juce::MidiMessage::noteOff (1, 60), ticksPerQuarter);
        return midiFile ({ tempos, notes });
    }

    /** The MIDI shapes, each with the count the hostile files have. */
    struct MidiShape
    {
        const char* name;
        std::function<juce::MidiFile (int)> make;
        int hostileCount;
    };

    inline std::vector<MidiShape> midiShapes()
    {
        return { { "note-ons-at-one-instant", noteOnsAtOneInstant, 100000 },
                 { "bends-at-one-instant", bendsAtOneInstant, 200000 },
                 { "many-tracks", manyTracks, 32767 },
                 { "tempo-changes", tempoChanges, 120000 } };
    }

    inline juce::File writeMidi (const juce::File& f, const juce::MidiFile& midi)
    {
        f.deleteFile();
        juce::FileOutputStream out (f);
        midi.writeTo (out, 1);
        return f;
    }

    //==========================================================================
    /** FLAC's frame checksums: CRC-8 (polynomial 0x07) over the header, CRC-16 (0x8005) over
        the frame. */
    inline juce::uint32 flacCrc (const std::vector<juce::uint8>& data, int bits, juce::uint32 polynomial)
    {
        const auto top = 1u << (bits - 1), mask = (1u << bits) - 1;
        juce::uint32 crc = 0;
        for (const auto b : data)
        {
            crc ^= (juce::uint32) b << (bits - 8);
            for (int i = 0; i < 8; ++i)
                crc = (crc & top) != 0 ? ((crc << 1) ^ polynomial) & mask : (crc << 1) & mask;
        }
        return crc;
    }

    /** A 16-bit FLAC file at 48 kHz of blocks of blockSize frames, each channel of each block
        one constant: a dozen bytes a block, so 8000 blocks (118 KB) decode to three hours. */
    inline juce::MemoryBlock flacOfConstantBlocks (int blocks, int blockSize = 65535, int channels = 1)
    {
        juce::MemoryOutputStream file;
        file << hostile::flacClaiming ((juce::uint64) blocks * (juce::uint64) blockSize, blockSize, channels);

        for (int n = 0; n < blocks; ++n)
        {
            // The block size in 16 bits after the header, 48 kHz, 16 bits, the frame number
            // in FLAC's UTF-8-like coding.
            std::vector<juce::uint8> frame { 0xff, 0xf8, (0x7 << 4) | 0xa, (juce::uint8) (((channels - 1) << 4) | (0x4 << 1)) };
            if (n < 0x80)
                frame.push_back ((juce::uint8) n);
            else if (n < 0x800)
                frame.insert (frame.end(), { (juce::uint8) (0xc0 | n >> 6), (juce::uint8) (0x80 | (n & 0x3f)) });
            else
                frame.insert (frame.end(), { (juce::uint8) (0xe0 | n >> 12), (juce::uint8) (0x80 | ((n >> 6) & 0x3f)), (juce::uint8) (0x80 | (n & 0x3f)) });
            frame.insert (frame.end(), { (juce::uint8) ((blockSize - 1) >> 8), (juce::uint8) ((blockSize - 1) & 0xff) });
            frame.push_back ((juce::uint8) flacCrc (frame, 8, 0x07));

            for (int c = 0; c < channels; ++c)
            {
                const auto value = 1000 + 10 * c;
                frame.insert (frame.end(), { 0x00, (juce::uint8) (value >> 8), (juce::uint8) (value & 0xff) });
            }

            const auto crc = flacCrc (frame, 16, 0x8005);
            frame.insert (frame.end(), { (juce::uint8) (crc >> 8), (juce::uint8) (crc & 0xff) });
            file.write (frame.data(), frame.size());
        }

        return file.getMemoryBlock();
    }
}

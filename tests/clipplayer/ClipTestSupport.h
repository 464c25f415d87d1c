#pragma once

// What the clip player's tests share: audio files written with JUCE's own writers, a host's
// play head that the test moves, and a player prepared as the master of its process.

#include "clipplayer/SamplePlayer.h"

#include "support/MessagePump.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace lumenara::test
{
    /** Writes a buffer as WAV, FLAC or Ogg Vorbis (by the file's extension) with JUCE's writers. */
    inline bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate,
                                const juce::StringPairArray& metadata = {})
    {
        std::unique_ptr<juce::AudioFormat> format;
        int bits = 24;
        if (file.hasFileExtension ("flac"))
        {
            format = std::make_unique<juce::FlacAudioFormat>();
        }
        else if (file.hasFileExtension ("ogg"))
        {
            format = std::make_unique<juce::OggVorbisAudioFormat>();
            bits = 16;
        }
        else
        {
            format = std::make_unique<juce::WavAudioFormat>();
        }

        file.deleteFile();
        auto stream = file.createOutputStream();
        if (stream == nullptr)
            return false;

        const auto options = format->getQualityOptions();
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(),
                                                                                 bits, metadata, options.isEmpty() ? 0 : options.size() - 1));
        if (writer == nullptr)
            return false;

        stream.release();
        return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    inline juce::AudioBuffer<float> constantBufferOf (int channels, int n, float v)
    {
        juce::AudioBuffer<float> b (channels, n);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (b.getWritePointer (c), v, n);
        return b;
    }

    /** A sine of a frequency and peak over channels × length samples. */
    inline juce::AudioBuffer<float> sine (int channels, int length, double rate, double hz, float peak)
    {
        juce::AudioBuffer<float> b (channels, length);
        for (int i = 0; i < length; ++i)
            for (int c = 0; c < channels; ++c)
                b.setSample (c, i, peak * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate));
        return b;
    }

    /** Silence with a single sample of value at each of the positions. */
    inline juce::AudioBuffer<float> clicks (int length, std::initializer_list<int> positions, float value = 1.0f)
    {
        juce::AudioBuffer<float> b (2, length);
        b.clear();
        for (auto p : positions)
            for (int c = 0; c < 2; ++c)
                b.setSample (c, p, value);
        return b;
    }

    /** The play head of a host the test drives: 4/4 at a tempo, moved on after each block. */
    struct ManualPlayHead : juce::AudioPlayHead
    {
        ManualPlayHead (double rateToUse, double bpmToUse) : rate (rateToUse), bpm (bpmToUse) {}

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            info.setTimeSignature (TimeSignature { 4, 4 });
            info.setTimeInSamples (samples);
            info.setPpqPosition ((double) samples / rate * bpm / 60.0);
            info.setIsPlaying (playing);
            return info;
        }

        double measureLength() const { return rate * 60.0 / bpm * 4.0; }

        double rate, bpm;
        juce::int64 samples = 0;
        bool playing = true;
    };

    /** A clip player as a host has it: master of its process (it drives the shared transport),
        prepared, its settings read, the default preset left alone. */
    struct PlayerRig
    {
        explicit PlayerRig (double rateToUse = 48000.0, int blockToUse = 512, double bpm = 120.0)
            : head (rateToUse, bpm), rate (rateToUse), block (blockToUse)
        {
            player.loadRequested = true;
            player.setAsMasterProcessor (true);
            player.setPlayHead (&head);
            player.setRateAndBufferSizeDetails (rate, block);
            player.prepareToPlay (rate, block);
            settle();

            // The output stage glides to its level when it starts: a moment of silence first,
            // then the host's time starts again from 0.
            run ((int) (rate / 5));
            head.samples = 0;
            fed = 0;
        }

        /** Waits until nothing of the player is loading and its messages have been handled. */
        bool settle (int timeoutMs = 10000)
        {
            const auto ok = pumpUntil ([this] { return ! player.isLoading() && ! player.isRecordThreadRunning(); }, timeoutMs);
            pumpMessages (20);
            return ok;
        }

        /** Loads a buffer as the clip (unsaved audio, as a recording would be). */
        void loadBuffer (const juce::AudioBuffer<float>& audio)
        {
            player.loadAudio (audio);
            settle();
        }

        bool loadFile (const juce::File& f)
        {
            player.loadAudio (f);
            return settle() && player.getClip().hasAudio();
        }

        /** Runs blocks and returns the left channel of everything they gave; input (when given)
            is fed from its start. */
        std::vector<float> run (int numSamples, const juce::AudioBuffer<float>* input = nullptr, int channel = 0)
        {
            std::vector<float> out;
            juce::AudioBuffer<float> b (2, block);
            juce::MidiBuffer midi;

            for (int done = 0; done < numSamples; done += block)
            {
                const auto n = juce::jmin (block, numSamples - done);
                b.setSize (2, n, false, false, true);
                b.clear();
                if (input != nullptr)
                    for (int c = 0; c < 2; ++c)
                        if (fed + n <= input->getNumSamples())
                            b.copyFrom (c, 0, *input, juce::jmin (c, input->getNumChannels() - 1), fed, n);

                player.processBlock (b, midi);
                fed += n;
                head.samples += n;
                const auto* d = b.getReadPointer (channel);
                out.insert (out.end(), d, d + n);
            }

            return out;
        }

        /** Presses (and, unless held, releases) a trigger parameter as a view would. */
        void press (int param, bool hold = false)
        {
            auto* p = player.getControlParameter (param);
            p->updateValue (1.0f, true, 0.0);
            if (! hold)
                p->updateValue (0.0f, true, 0.0);
        }

        ManualPlayHead head;
        double rate;
        int block;
        int fed = 0;
        SamplePlayer player;
    };

    /** The index of the first sample whose size reaches the threshold, from start; -1 if none. */
    inline int firstAbove (const std::vector<float>& v, float threshold, int start = 0)
    {
        for (size_t i = (size_t) juce::jmax (0, start); i < v.size(); ++i)
            if (std::abs (v[i]) >= threshold)
                return (int) i;
        return -1;
    }
}

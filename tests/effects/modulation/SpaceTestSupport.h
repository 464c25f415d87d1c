#pragma once

// What the tests of the modulation, delay and space effects share: the shared device setup and
// transport as a master would leave them, rendering through the framework's block, and real
// audio files written through JUCE's writers.

#include "dsp/EffectTestSupport.h"
#include "effects/modulation/WaveGenProcessor.h"
#include "framework/MySharedData.h"
#include "support/MessagePump.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace spacetest
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    /** The working rate a master's preparation publishes, then the processor prepared at it. */
    inline void prepare (InternalPlugin& p, double sampleRate = rate, int block = blockSize)
    {
        juce::SharedResourcePointer<MySharedData> shared;
        shared->setDeviceSetup (sampleRate, block);
        p.prepareToPlay (sampleRate, block);
    }

    /** A host's transport at one place, handed to the shared transport as the master does. */
    inline void setTransport (double bpm, int beatsPerMeasure, double quarterNotes, bool playing)
    {
        struct Head : juce::AudioPlayHead
        {
            PositionInfo info;
            juce::Optional<PositionInfo> getPosition() const override { return info; }
        } head;

        head.info.setBpm (bpm);
        head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { beatsPerMeasure, 4 });
        head.info.setPpqPosition (quarterNotes);
        head.info.setIsPlaying (playing);

        juce::SharedResourcePointer<MySharedData> shared;
        shared->playHead.updateFromDAW (&head);
    }

    /** Waits until the LFO's generator has drawn its tables (on its own thread); until then
        its wave reads as silence. */
    inline bool wavesReady (WaveGenProcessor& lfo)
    {
        return lumenara::test::pumpUntil ([&lfo] { return lfo.getGenerator().renderer.isReady(); }, 5000);
    }

    inline juce::AudioBuffer<float> silence (int n)
    {
        juce::AudioBuffer<float> b (2, n);
        b.clear();
        return b;
    }

    /** Silence with one sample of the height at index at on both channels. */
    inline juce::AudioBuffer<float> click (int n, int at = 0, float height = 1.0f)
    {
        auto b = silence (n);
        b.setSample (0, at, height);
        b.setSample (1, at, height);
        return b;
    }

    /** Noise in -0.5 .. 0.5, different on each channel. */
    inline juce::AudioBuffer<float> noise (int n, int seed = 1)
    {
        juce::Random random (seed);
        juce::AudioBuffer<float> b (2, n);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                b.setSample (c, i, random.nextFloat() - 0.5f);
        return b;
    }

    inline void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
    {
        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), sampleRate,
                                                                              (unsigned int) audio.getNumChannels(), 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    /** The index of the largest magnitude of channel c from index from on. */
    inline int peakIndex (const juce::AudioBuffer<float>& b, int c = 0, int from = 0)
    {
        int best = from;
        for (int i = from; i < b.getNumSamples(); ++i)
            if (std::abs (b.getSample (c, i)) > std::abs (b.getSample (c, best)))
                best = i;
        return best;
    }
}

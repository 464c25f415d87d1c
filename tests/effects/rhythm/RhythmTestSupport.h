#pragma once

#include "framework/InternalPlugin.h"
#include "framework/MySharedData.h"

#include <gtest/gtest.h>

/** What the tests of the rhythmic effects share: a host transport that moves with the blocks,
    as the master moves the shared transport on before each segment of a block. */
namespace rhythmtest
{
    struct HostPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return info; }
        PositionInfo info;
    };

    /** The shared transport and device setup at a tempo, metre and position the test chooses,
        restored to the process's defaults (44.1 kHz, 120 bpm in 4/4 at 0, playing) after. */
    class Transport
    {
    public:
        Transport (double sampleRate, double bpm, double startQuarterNotes = 0.0, int beatsPerMeasure = 4, bool playing = true)
            : rate (sampleRate), tempo (bpm), position (startQuarterNotes)
        {
            shared->setDeviceSetup (rate, 512);
            head.info.setBpm (bpm);
            head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { beatsPerMeasure, 4 });
            head.info.setIsPlaying (playing);
            publish();
        }

        ~Transport()
        {
            head.info = {};
            head.info.setBpm (120.0);
            head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
            head.info.setPpqPosition (0.0);
            head.info.setIsPlaying (true);
            shared->playHead.updateFromDAW (&head);
            shared->setDeviceSetup (44100.0, 512);
        }

        void setPlaying (bool playing)     { head.info.setIsPlaying (playing); publish(); }
        void moveTo (double quarterNotes)  { position = quarterNotes; publish(); }
        double getPosition() const         { return position; }
        int measureLength() const          { return shared->getMeasureLengthSamples(); }

        /** One block through the processor's framework block as the master plays it: in the
            segments of the processor's control grid, the transport at each one's position,
            moving on by each while it plays. */
        void process (InternalPlugin& p, juce::AudioBuffer<float>& block)
        {
            juce::MidiBuffer midi;

            for (int start = 0; start < block.getNumSamples();)
            {
                const auto n = juce::jmin (block.getNumSamples() - start, ControlGrid::frames - p.getControlGridOffset());
                juce::AudioBuffer<float> segment (block.getArrayOfWritePointers(), block.getNumChannels(), start, n);

                publish();
                p.processBlock (segment, midi);

                if (head.info.getIsPlaying())
                    position += (double) n * tempo / 60.0 / rate;

                start += n;
            }
        }

        /** The input through the processor in blocks of blockSize; returns the output. */
        juce::AudioBuffer<float> render (InternalPlugin& p, const juce::AudioBuffer<float>& input, int blockSize)
        {
            juce::AudioBuffer<float> output (input);

            for (int start = 0; start < input.getNumSamples(); start += blockSize)
            {
                const auto n = juce::jmin (blockSize, input.getNumSamples() - start);
                juce::AudioBuffer<float> block (input.getNumChannels(), n);
                for (int c = 0; c < input.getNumChannels(); ++c)
                    block.copyFrom (c, 0, input, c, start, n);

                process (p, block);

                for (int c = 0; c < input.getNumChannels(); ++c)
                    output.copyFrom (c, start, block, c, 0, n);
            }

            return output;
        }

        juce::SharedResourcePointer<MySharedData> shared;

    private:
        void publish()
        {
            head.info.setPpqPosition (position);
            shared->playHead.updateFromDAW (&head);
        }

        double rate, tempo, position;
        HostPlayHead head;
    };

    inline juce::AudioBuffer<float> constant (int numSamples, float value, int channels = 2)
    {
        juce::AudioBuffer<float> b (channels, numSamples);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (b.getWritePointer (c), value, numSamples);
        return b;
    }

    /** A ramp that never repeats within the buffer, so a replayed stretch names its source. */
    inline juce::AudioBuffer<float> ramp (int numSamples, int channels = 2)
    {
        juce::AudioBuffer<float> b (channels, numSamples);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < numSamples; ++i)
                b.setSample (c, i, (float) (i + 1) / (float) numSamples * (c == 0 ? 1.0f : -1.0f));
        return b;
    }

    inline float rms (const juce::AudioBuffer<float>& b, int channel, int start, int length)
    {
        return b.getRMSLevel (channel, start, length);
    }
}

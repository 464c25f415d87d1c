/*
 * Drives a synthesizer offline and measures what comes out. A test derives from the fixture, calls
 * prepare, writes samples into its folder, loads an SFZ text that refers to them, then plays timed
 * MIDI events and inspects the returned buffer or the voices. The synthesizer keeps its state from
 * one play to the next, so a note started in one call can be released in a later one.
 */
#pragma once

#include "SynthTestFiles.h"

#include "framework/FrameworkTestProcessors.h"
#include "support/MessagePump.h"
#include "support/TestFolders.h"
#include "synth/LumenaraSynthAP.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace synthtest
{
    /** A MIDI event at a sample position of a render. */
    struct Event
    {
        /* Counted in frames from the start of one render call, not from the start of the test; an
           event at or past the render's total length is not sent. */
        int position;
        juce::MidiMessage message;
    };

    inline float sine (double frequency, double rate, int frame, float level = 0.5f)
    {
        return level * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * frame / rate);
    }

    /** Plays events through a processor block by block, as a host does, and returns the
        whole output. */
    inline juce::AudioBuffer<float> render (juce::AudioProcessor& p, int totalFrames, int blockSize,
                                            const std::vector<Event>& events = {})
    {
        juce::AudioBuffer<float> out (2, totalFrames);
        out.clear();
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        /* blockSize is also the loop's step, so it must be positive. With 1200 frames and blocks
           of 512, the passes take 512, 512 and 176 frames. */
        for (int pos = 0; pos < totalFrames; pos += blockSize)
        {
            const auto n = juce::jmin (blockSize, totalFrames - pos);
            /* Shrinks for a short last block without reallocating, so the processor sees exactly n
               frames. */
            block.setSize (2, n, false, false, true);
            block.clear();
            midi.clear();

            /* Each block takes the events in its half-open range, made relative to its start: with
               blocks of 512, position 600 lands at offset 88 of the second block. */
            for (const auto& e : events)
                if (e.position >= pos && e.position < pos + n)
                    midi.addEvent (e.message, e.position - pos);

            p.processBlock (block, midi);

            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, pos, block, ch, 0, n);
        }

        return out;
    }

    inline double rms (const juce::AudioBuffer<float>& b, int channel, int start, int count)
    {
        double sum = 0.0;
        for (int i = start; i < start + count; ++i)
            sum += (double) b.getSample (channel, i) * b.getSample (channel, i);
        /* An empty range gives 0 rather than a division by zero. */
        return std::sqrt (sum / juce::jmax (1, count));
    }

    /** The frequency of a steady tone from its rising zero crossings, placed between samples
        by linear interpolation. */
    inline double measureFrequency (const juce::AudioBuffer<float>& b, int channel, int start, int count, double rate)
    {
        const auto* d = b.getReadPointer (channel);
        double first = -1.0, last = -1.0;
        int crossings = 0;

        for (int i = start + 1; i < start + count; ++i)
        {
            if (d[i - 1] < 0.0f && d[i] >= 0.0f)
            {
                /* Where the line between the two samples meets zero: from -0.1 at frame 9 to 0.3
                   at frame 10 it is 9 + 0.1 / 0.4 = 9.25. */
                const auto t = (i - 1) + (double) -d[i - 1] / ((double) d[i] - d[i - 1]);
                if (first < 0.0)
                    first = t;
                last = t;
                ++crossings;
            }
        }

        /* N crossings span N - 1 periods: 11 crossings over 1000 frames at 48 kHz give 48000 * 10
           / 1000 = 480 Hz. Fewer than two give 0. */
        return crossings > 1 ? rate * (crossings - 1) / (last - first) : 0.0;
    }

    inline double cents (double measured, double expected)
    {
        /* Positive when the measured tone is sharp; an octave up is 1200. Both frequencies must be
           above zero. */
        return 1200.0 * std::log2 (measured / expected);
    }

    /** A synthesizer with no instrument of its own: each test gives it the instrument it
        needs, in a folder of its own. */
    class SynthTest : public ::testing::Test
    {
    protected:
        SynthTest()
        {
            ::setenv ("LUMENARA_DEFAULT_INSTRUMENT", "", 1);
            synth = std::make_unique<LumenaraSynthAP>();
            lumenara::test::waitUntilLoaded (*synth);
        }

        void prepare (double rate, int blockSize)
        {
            /* prepareToPlay does not itself store the rate and block size that JUCE's
               getSampleRate and getBlockSize report, so they are set first. */
            synth->setRateAndBufferSizeDetails (rate, blockSize);
            synth->prepareToPlay (rate, blockSize);
            sampleRate = rate;
        }

        /** Writes an SFZ file (and nothing else) and loads it; true when it loaded sounds. */
        bool loadSfz (const juce::String& text, const juce::String& name = "instrument.sfz")
        {
            const auto file = writeText (folder.getChildFile (name), text);
            synth->loadInstrument (file);
            /* Loading finishes while messages are pumped, so the sounds are counted only after it
               ends; a timeout returns false. */
            const auto finished = lumenara::test::pumpUntil ([this] { return ! synth->isLoadingInstrument(); }, 60000);
            return finished && numSounds() > 0;
        }

        /** A one-channel sine WAV in the test folder. */
        juce::File sineWav (const juce::String& name, double frequency, double rate = 48000.0, double seconds = 2.0)
        {
            return writeWav (folder.getChildFile (name), rate, (int) (rate * seconds), 1,
                             [=] (int, int i) { return sine (frequency, rate, i); });
        }

        int numSounds()
        {
            auto& instrument = synth->getSfzInstrument();
            /* Held until the size has been read, so the list cannot change under another holder of
               this lock. */
            const juce::SpinLock::ScopedLockType sl (instrument.getSoundListLock());
            return instrument.getSoundList().size();
        }

        juce::AudioBuffer<float> play (int totalFrames, const std::vector<Event>& events = {}, int blockSize = 512)
        {
            return render (*synth, totalFrames, blockSize, events);
        }

        ZL_SamplerVoice& voice (int index) { return *synth->getSynthesiser().getSamplerVoice (index); }

        int activeVoices()
        {
            int count = 0;
            for (int i = 0; i < synth->getSynthesiser().getNumVoices(); ++i)
                count += voice (i).isActive() ? 1 : 0;
            return count;
        }

        juce::File folder = lumenara::test::makeTempFolder ("synth");
        std::unique_ptr<LumenaraSynthAP> synth;
        double sampleRate = 44100.0;
    };

    inline juce::MidiMessage on (int note, int velocity = 100, int channel = 1)
    {
        /* The cast selects JUCE's overload taking 0 to 127 rather than the float one taking 0 to
           1. */
        return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
    }

    inline juce::MidiMessage off (int note, int channel = 1)
    {
        return juce::MidiMessage::noteOff (channel, note);
    }
}

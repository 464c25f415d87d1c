/*
 * Builds a loaded synthesizer for each editor test and offers the steps that make it playable. A
 * test may load the sine instrument, set the rate and block size with prepare, and then push
 * blocks through renderPeak, all on the one synthesizer the fixture owns. Loading runs in the
 * background, so the helpers pump messages until it ends. The free function at the end measures
 * painted images and needs no synthesizer.
 */
#pragma once

#include "framework/FrameworkTestProcessors.h"
#include "support/MessagePump.h"
#include "support/TestFolders.h"
#include "synth/LumenaraSynthAP.h"
#include "../style/WidgetTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdlib>

namespace lumenara::test
{
    /** The real synthesizer with no instrument of its own, the style sheet in place. */
    class SynthEditorTest : public ::testing::Test
    {
    protected:
        /* The variable and the style are set before the synthesizer is constructed, so its
           constructor already finds both; the final 1 replaces a value inherited from the shell. */
        SynthEditorTest()
        {
            ::setenv ("LUMENARA_DEFAULT_INSTRUMENT", "", 1);
            defaultStyle();
            synth = std::make_unique<LumenaraSynthAP>();
            waitUntilLoaded (*synth);
        }

        /* prepareToPlay does not itself store the rate and block size in the base class, so they
           are set first. Blocks rendered later should not exceed blockSize. */
        void prepare (double rate = 48000.0, int blockSize = 512)
        {
            synth->setRateAndBufferSizeDetails (rate, blockSize);
            synth->prepareToPlay (rate, blockSize);
        }

        /** Loads an instrument of one region: a 440 Hz sine over every key. */
        bool loadSineInstrument()
        {
            const auto folder = makeTempFolder ("synth-editor");
            const auto wav = folder.getChildFile ("tone.wav");
            {
                /* The inner scope destroys the writer before the instrument is loaded, which
                   completes the WAV header and closes the file. */
                juce::WavAudioFormat format;
                std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (wav.createOutputStream().release(),
                                                                                         48000.0, 1, 24, {}, 0));
                if (writer == nullptr)
                    return false;

                juce::AudioBuffer<float> tone (1, 48000);
                for (int i = 0; i < tone.getNumSamples(); ++i)
                    tone.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / 48000.0));
                writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
            }

            const auto sfz = folder.getChildFile ("tone.sfz");
            /* The sample path is relative to the sfz file, so both share a folder. Key 69 is A at
               440 Hz and plays the tone unshifted; key 81 would give 880 Hz. */
            sfz.replaceWithText ("<region> sample=tone.wav lokey=0 hikey=127 pitch_keycenter=69\n");
            synth->loadInstrument (sfz);
            /* The result is read only once loading has ended; a timeout returns false without
               looking at it. */
            return pumpUntil ([this] { return ! synth->isLoadingInstrument(); }, 60000)
                   && synth->getLastInstrumentResult().wasOk();
        }

        /** Runs blocks as a host does and returns the loudest sample of the last one. */
        float renderPeak (int blocks = 8, int blockSize = 512)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            float peak = 0.0f;
            for (int i = 0; i < blocks; ++i)
            {
                buffer.clear();
                midi.clear();
                synth->processBlock (buffer, midi);
                /* Each block overwrites the peak, so earlier blocks only let the sound settle.
                   Zero blocks return 0. */
                peak = buffer.getMagnitude (0, blockSize);
            }
            return peak;
        }

        MidiParam& param (int index) { return *synth->getControlParameter (index); }

        std::unique_ptr<LumenaraSynthAP> synth;
    };

    /** The share of a rectangle's pixels that are near a colour. */
    inline float shareOfColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 12)
    {
        int hits = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                hits += coloursClose (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;
        /* An empty area counts as one pixel, giving 0 instead of a division by zero. With 25 hits
           in a 10 x 10 area the share is 0.25. */
        return (float) hits / (float) juce::jmax (1, area.getWidth() * area.getHeight());
    }
}

// The synthesizer's cost: CPU time per second of audio for 1, 8 and 15 held voices (each
// with its filter, its LFO and both envelopes running) at block sizes of 64, 512 and 2048
// samples and at 44.1, 48 and 96 kHz; and the real-time factor of a whole lumenara-render of
// the demo phrase with the default instrument. Target: 15 voices at 48 kHz under 3 % of one
// core.

#include "synth/LumenaraSynthAP.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace juce
{
    // JUCE's own dispatcher of one message, used by its message loops.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    /** The process's message thread (this one) and folders of its own, so the processors
        neither need a host nor touch the user's settings. */
    struct BenchEnvironment
    {
        BenchEnvironment()
        {
            root.createDirectory();

            for (auto [name, sub] : { std::pair ("LUMENARA_USER_ROOT", "user"), std::pair ("LUMENARA_MACHINE_ROOT", "machine"),
                                      std::pair ("LUMENARA_DESKTOP", "desktop") })
            {
                const auto dir = root.getChildFile (sub);
                dir.createDirectory();
                ::setenv (name, dir.getFullPathName().toRawUTF8(), 1);
            }

            // The voices play a bright, looped tone of their own rather than the default
            // instrument (whose notes die away), so every held note sounds for as long as the
            // measure runs.
            ::setenv ("LUMENARA_DEFAULT_INSTRUMENT", "", 1);
            writeInstrument();
        }


        void writeInstrument()
        {
            constexpr double rate = 48000.0;
            constexpr int frames = 96000;
            juce::AudioBuffer<float> tone (2, frames);

            // A few harmonics of 200 Hz: whole periods, so the loop joins without a click.
            for (int i = 0; i < frames; ++i)
            {
                float v = 0.0f;
                for (int h = 1; h <= 6; ++h)
                    v += 0.3f / (float) h * (float) std::sin (juce::MathConstants<double>::twoPi * 200.0 * h * i / rate);

                tone.setSample (0, i, v);
                tone.setSample (1, i, v);
            }

            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (root.getChildFile ("tone.wav")),
                                                                                  rate, 2, 24, {}, 0));
            writer->writeFromAudioSampleBuffer (tone, 0, frames);

            // Mapped as a multisampled instrument is: a region every four keys, each played up
            // to two semitones from its root.
            juce::String text ("<group> sample=tone.wav loop_mode=loop_continuous loop_start=0 loop_end=96000\n");
            for (int key = 2; key < 128; key += 4)
                text << "<region> pitch_keycenter=" << key << " lokey=" << key - 2 << " hikey=" << key + 1 << "\n";

            sfz = root.getChildFile ("tone.sfz");
            sfz.replaceWithText (text);
        }

        static void pump (int ms)
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
            do
            {
                while (juce::dispatchNextMessageOnSystemQueue (true)) {}
                juce::Thread::sleep (1);
            }
            while (juce::Time::getMillisecondCounter() < end);
        }

        juce::ScopedJuceInitialiser_GUI juce;
        juce::File root { juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("lumenara-synth-bench", {}, false) };
        juce::File sfz;
    };

    /** Removes the environment's folder at exit, without JUCE (whose statics may be gone). */
    struct FolderRemover
    {
        ~FolderRemover()
        {
            std::error_code ignored;
            if (! path.empty())
                std::filesystem::remove_all (path, ignored);
        }

        std::string path;
    };

    BenchEnvironment& environment()
    {
        // Never destroyed: JUCE shuts down its own statics at exit, in an order that a
        // static initialiser of ours would not respect.
        static auto* env = new BenchEnvironment();
        static FolderRemover remover { env->root.getFullPathName().toStdString() };
        return *env;
    }

    /** One second of audio per iteration, with the given number of notes held. */
    void synthVoices (benchmark::State& state)
    {
        auto& env = environment();
        const auto voices = (int) state.range (0);
        const auto blockSize = (int) state.range (1);
        const auto rate = (double) state.range (2);

        LumenaraSynthAP synth;
        for (int i = 0; i < 200 && synth.isLoading(); ++i)
            BenchEnvironment::pump (10);

        synth.loadInstrument (env.sfz);
        while (synth.isLoadingInstrument())
            juce::Thread::sleep (1);

        synth.setRateAndBufferSizeDetails (rate, blockSize);
        synth.prepareToPlay (rate, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        // Legacy mode gives each channel its own notes: one note per channel, on one block.
        for (int v = 0; v < voices; ++v)
            midi.addEvent (juce::MidiMessage::noteOn (1 + v % 16, 43 + 2 * v, (juce::uint8) 100), 0);

        buffer.clear();
        synth.processBlock (buffer, midi);
        midi.clear();

        const auto blocksPerSecond = (int) std::ceil (rate / blockSize);

        for (auto _ : state)
        {
            for (int b = 0; b < blocksPerSecond; ++b)
            {
                buffer.clear();
                synth.processBlock (buffer, midi);
            }

            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        // Seconds of CPU per second of audio, as a share of one core.
        state.counters["cpu_percent"] = benchmark::Counter ((double) state.iterations() / 100.0,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["active_voices"] = 0.0;

        for (int i = 0; i < synth.getSynthesiser().getNumVoices(); ++i)
            state.counters["active_voices"] += synth.getSynthesiser().getVoice (i)->isActive() ? 1.0 : 0.0;
    }

    /** lumenara-render, as the README runs it: load, the demo phrase, the WAV written. */
    void renderDemo (benchmark::State& state)
    {
        auto& env = environment();
        const auto renderer = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("lumenara-render");

        if (! renderer.existsAsFile())
        {
            state.SkipWithError ("lumenara-render is not built beside lumenara-bench");
            return;
        }

        // The default instrument, found beside the binaries as a user's render finds it.
        ::unsetenv ("LUMENARA_DEFAULT_INSTRUMENT");
        const auto output = env.root.getChildFile ("demo.wav");
        double renderedSeconds = 14.0;

        for (auto _ : state)
        {
            juce::ChildProcess child;
            if (! child.start (juce::StringArray { renderer.getFullPathName(), "-o", output.getFullPathName() }))
            {
                state.SkipWithError ("lumenara-render did not start");
                break;
            }

            const auto text = child.readAllProcessOutput();
            child.waitForProcessToFinish (120000);

            if (child.getExitCode() != 0)
            {
                state.SkipWithError (("lumenara-render failed: " + text).toRawUTF8());
                break;
            }

            renderedSeconds = text.fromFirstOccurrenceOf ("(", false, false).getDoubleValue();
        }

        ::setenv ("LUMENARA_DEFAULT_INSTRUMENT", "", 1);

        // Wall time of the whole render (start-up, instrument, demo) over the audio's length.
        state.counters["realtime_factor"] = benchmark::Counter (renderedSeconds > 0.0 ? (double) state.iterations() * renderedSeconds : 0.0,
                                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

BENCHMARK (synthVoices)
    ->ArgsProduct ({ { 1, 8, 15 }, { 64, 512, 2048 }, { 44100, 48000, 96000 } })
    ->ArgNames ({ "voices", "block", "rate" })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK (renderDemo)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();

// The synthesizer's cost: CPU time per second of audio with no note held (an instance left
// open; also as a host meets it, each block starting from caches the rest of the machine has
// filled meanwhile), and for 1, 8 and 15 held voices (each
// with its filter, its LFO and both envelopes running) at block sizes of 64, 512 and 2048
// samples and at 44.1, 48 and 96 kHz; the hardest case users meet, fifteen voices of one
// region spread over two octaves either side of its root, looped and one-shot, from 44.1 and
// 48 kHz files, in ns per voice-sample (target under 40 ns at 48 kHz), and at host rates of
// 16, 22.05 and 32 kHz against 44.1 kHz; the loads (the default
// bank, 10 000 regions on one sample, 1 MB of SFZ text, sample paths of thousands of names);
// the start-up of an instance with its default instrument (target under 0.3 s of CPU) and the
// memory of one and of eight instances in one process (target: eight under twice one); what each further instance costs, made on
// a host's thread as LV2 hosts make it (target under 50 ms and 3 MB); and the real-time factor of a whole
// lumenara-render of the demo phrase with the default instrument; and full polyphony, many
// overlapping notes of three regions each. Targets: 15 voices at 48 kHz
// under 3 % of one core; at 64-sample blocks under 50 ns per voice-sample.

#include "framework/MidiAppender.h"
#include "support/HostileShapes.h"
#include "synth/LumenaraSynthAP.h"
#include "synth/SfzTextReader.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <thread>
#include <sys/resource.h>
#include <unistd.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace juce
{
    // JUCE's own dispatcher of one message, used by its message loops.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace synthBench
{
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

            // One bright tone rooted at middle C, in files of both common rates, looped over
            // its whole length or played once (twenty seconds, so it lasts two octaves up).
            for (const auto fileRate : { 44100, 48000 })
            {
                const auto frames = fileRate * 20;
                juce::AudioBuffer<float> bright (2, frames);

                for (int i = 0; i < frames; ++i)
                {
                    float v = 0.0f;
                    for (int h = 1; h <= 12; ++h)
                        v += 0.2f / (float) h * (float) std::sin (juce::MathConstants<double>::twoPi * 261.6256 * h * i / fileRate);

                    bright.setSample (0, i, v);
                    bright.setSample (1, i, v);
                }

                const auto name = "bright" + juce::String (fileRate);
                std::unique_ptr<juce::AudioFormatWriter> out (wav.createWriterFor (new juce::FileOutputStream (root.getChildFile (name + ".wav")),
                                                                                   fileRate, 2, 24, {}, 0));
                out->writeFromAudioSampleBuffer (bright, 0, frames);

                // Panned off the centre with a volume of its own, the region's channels each
                // take a gain of their own.
                for (const auto looped : { true, false })
                    for (const auto panned : { false, true })
                        wideInstrument (fileRate, looped, panned)
                            .replaceWithText ("<region> sample=" + name + ".wav pitch_keycenter=60 "
                                              + (looped ? "loop_mode=loop_continuous loop_start=0 loop_end=" + juce::String (frames - 1)
                                                        : juce::String ("loop_mode=one_shot"))
                                              + (panned ? " pan=-40 volume=-3" : ""));
            }
        }

        juce::File wideInstrument (int fileRate, bool looped, bool panned) const
        {
            return root.getChildFile ("bright" + juce::String (fileRate) + (looped ? "-loop" : "-once") + (panned ? "-panned.sfz" : ".sfz"));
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

    /** The heap in use now. */
    juce::int64 heapBytes()
    {
        return (juce::int64) ::mallinfo2().uordblks;
    }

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

    /** Brings a new synthesizer to where a host starts playing it: settled, the instrument
        loaded and prepared for the rate and block size. */
    void loadAndPrepare (LumenaraSynthAP& synth, const juce::File& instrument, double rate, int blockSize)
    {
        for (int i = 0; i < 200 && synth.isLoading(); ++i)
            BenchEnvironment::pump (10);

        synth.loadInstrument (instrument);
        while (synth.isLoadingInstrument())
            juce::Thread::sleep (1);

        synth.setRateAndBufferSizeDetails (rate, blockSize);
        synth.prepareToPlay (rate, blockSize);
    }

    /** One second of audio per iteration, with the given number of notes held. */
    void synthVoices (benchmark::State& state)
    {
        auto& env = environment();
        const auto voices = (int) state.range (0);
        const auto blockSize = (int) state.range (1);
        const auto rate = (double) state.range (2);

        LumenaraSynthAP synth;
        loadAndPrepare (synth, env.sfz, rate, blockSize);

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

    /** An idle instance (no note held, 48 kHz, blocks of 512) with its editor open: what
        the editor's views (the output meter, the spectrum, the background scope) and its
        modulation displays cost the audio thread while nothing sounds. The views' reading is
        left out of the timing; the spectrum is read whenever a quarter of a transform waits,
        as its view reads it. */
    void synthIdleWithEditor (benchmark::State& state)
    {
        auto& env = environment();
        constexpr int blockSize = 512;
        constexpr double rate = 48000.0;

        LumenaraSynthAP synth;
        loadAndPrepare (synth, env.sfz, rate, blockSize);
        synth.editorOpened();

        const ViewFeed<AudioNode::Meters>::Attachment meters (synth.outNode.getMeterFeed());
        const ViewFeed<FFTProcessor>::Attachment spectrum (synth.getSpectrumFeed());
        const ViewFeed<LockFreeQueue>::Attachment scope (synth.getScopeFeed());
        juce::Array<float> scopeValues;
        scopeValues.resize (4096);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        constexpr int blocksPerSecond = 94;

        for (auto _ : state)
        {
            for (int b = 0; b < blocksPerSecond; ++b)
            {
                buffer.clear();
                synth.processBlock (buffer, midi);

                if (b % 8 == 7)
                {
                    state.PauseTiming();
                    if (spectrum->getNumReadyInQueue() >= spectrum->getFFTSize() / 4)
                        spectrum->getMelSpectrum (256, true);
                    scope->readToArray (&scopeValues, 0);
                    benchmark::DoNotOptimize (synth.outNode.getPeakLevel (-1));
                    state.ResumeTiming();
                }
            }

            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        synth.editorClosed();

        // Seconds of CPU per second of audio, as a share of one core.
        state.counters["cpu_percent"] = benchmark::Counter ((double) state.iterations() / 100.0,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    /** An idle instance (no note held, 48 kHz, blocks of 512, no editor) as a host meets it:
        between two of its blocks the rest of the machine has run, so each block starts from
        caches that hold none of the instance. The caches are overwritten between blocks and
        only the block is timed; the figure is per block, and as a share of one core. */
    void synthIdleBetweenOthers (benchmark::State& state)
    {
        auto& env = environment();
        constexpr int blockSize = 512;
        constexpr double rate = 48000.0;

        LumenaraSynthAP synth;
        loadAndPrepare (synth, env.sfz, rate, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        // Left open a while, its message thread running as a host's does: whatever the first
        // blocks ask of it (the default preset) has been answered and has settled.
        for (int b = 0; b < 200; ++b)
        {
            buffer.clear();
            synth.processBlock (buffer, midi);
            BenchEnvironment::pump (1);
        }

        while (synth.isLoading())
            BenchEnvironment::pump (10);

        std::vector<std::uint8_t> others ((size_t) 64 << 20, 1);
        std::uint8_t sink = 0;
        double timed = 0.0;

        for (auto _ : state)
        {
            for (size_t i = 0; i < others.size(); i += 64)
                sink = (std::uint8_t) (sink + ++others[i]);

            // The buffer holds the last block's output, as a host that hands it back leaves it.
            const auto start = std::chrono::steady_clock::now();
            synth.processBlock (buffer, midi);
            const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            state.SetIterationTime (seconds);
            timed += seconds;
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        benchmark::DoNotOptimize (sink);

        // Seconds the blocks took per second of audio, as a share of one core.
        if (state.iterations() > 0)
            state.counters["cpu_percent"] = 100.0 * timed / ((double) state.iterations() * blockSize / rate);
    }

    /** Fifteen notes of one region from two octaves below its root to two above: ns of CPU
        per voice and output sample, with each voice's filter and envelopes on, and the share
        of one core per second of audio. Below 44.1 kHz the synthesizer works at a multiple of
        the host's rate, the output samples being the host's. */
    void synthFarFromRoot (benchmark::State& state)
    {
        auto& env = environment();
        const auto looped = state.range (0) != 0;
        const auto fileRate = (int) state.range (1);
        const auto blockSize = (int) state.range (2);
        const auto rate = (double) state.range (3);
        const auto panned = state.range (4) != 0;
        constexpr int voices = 15;

        LumenaraSynthAP synth;
        loadAndPrepare (synth, env.wideInstrument (fileRate, looped, panned), rate, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer start, none;

        // 36 to 84 in fifteen steps, a channel each; one-shot notes start again every second.
        for (int v = 0; v < voices; ++v)
            start.addEvent (juce::MidiMessage::noteOn (1 + v, 36 + (48 * v) / (voices - 1), (juce::uint8) 100), 0);

        const auto blocksPerSecond = (int) std::ceil (rate / blockSize);
        bool first = true;

        for (auto _ : state)
        {
            for (int b = 0; b < blocksPerSecond; ++b)
            {
                buffer.clear();
                synth.processBlock (buffer, b == 0 && (first || ! looped) ? start : none);
            }

            first = false;
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        int active = 0;
        for (int i = 0; i < synth.getSynthesiser().getNumVoices(); ++i)
            active += synth.getSynthesiser().getVoice (i)->isActive() ? 1 : 0;

        state.counters["active_voices"] = active;
        state.counters["cpu_percent"] = benchmark::Counter ((double) state.iterations() / 100.0,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["ns_per_voice_sample"] = benchmark::Counter ((double) state.iterations() * voices * blocksPerSecond * blockSize * 1.0e-9,
                                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    /** Full polyphony: looped_regions.sfz (three regions a note, one of them a 120-frame loop)
        playing 60 s of 682 overlapping notes, more at once than the voices, from the seeded
        generator tools/measure-startup.sh uses for its dense case; CPU per second of audio at
        48 kHz, per block size. Targets: the voices cost no more at 64-sample blocks than at
        512, and the whole render of the case no more than a mature SFZ engine's at equal
        polyphony (measured as whole processes by tools/measure-startup.sh). */
    void synthDense (benchmark::State& state)
    {
        environment();
        const auto blockSize = (int) state.range (0);
        constexpr double rate = 48000.0;
        constexpr int seconds = 60;

        LumenaraSynthAP synth;
        loadAndPrepare (synth, juce::File (LUMENARA_BENCH_THIRD_PARTY_DIR).getChildFile ("sfz/looped_regions.sfz"), rate, blockSize);

        // Ticks of 1/960 s, as the script's MIDI file at 120 bpm; note-offs before note-ons.
        juce::MidiMessageSequence notes;
        std::uint64_t seed = 12345;
        const auto next = [&seed] (int n) { seed = (seed * 1103515245u + 12345u) & 0x7fffffffu; return (int) (seed % (std::uint64_t) n); };

        for (int i = 0; i < 682; ++i)
        {
            const auto start = next (58 * 960), length = 120 + next (3 * 960), key = 36 + next (49), velocity = 40 + next (87);
            notes.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) velocity), start);
            notes.addEvent (juce::MidiMessage::noteOff (1, key), juce::jmin (start + length, seconds * 960) - 0.5);
        }

        notes.sort();
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto totalFrames = (int) rate * seconds;

        for (auto _ : state)
        {
            int event = 0;

            for (int frame = 0; frame < totalFrames; frame += blockSize)
            {
                midi.clear();

                for (; event < notes.getNumEvents(); ++event)
                {
                    const auto at = juce::roundToInt (std::ceil (notes.getEventTime (event)) * rate / 960.0) - frame;
                    if (at >= blockSize)
                        break;

                    midi.addEvent (notes.getEventPointer (event)->message, juce::jmax (0, at));
                }

                buffer.clear();
                synth.processBlock (buffer, midi);
            }

            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.counters["cpu_percent"] = benchmark::Counter ((double) state.iterations() * seconds / 100.0,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    /** Reading an instrument whole, from the file to the sounds that play. */
    void loadInstrument (benchmark::State& state, const juce::File& file)
    {
        for (auto _ : state)
        {
            SfzInstrument instrument;
            const auto loaded = instrument.loadReplacing (file);

            if (loaded.failed())
            {
                state.SkipWithError (loaded.getErrorMessage().toRawUTF8());
                break;
            }

            benchmark::DoNotOptimize (instrument.getSoundList().size());
        }
    }

    /** The default instrument's bank, as a fresh instance reads it. */
    void loadDefaultBank (benchmark::State& state)
    {
        environment();
        ::unsetenv ("LUMENARA_DEFAULT_INSTRUMENT");
        const auto bank = LumenaraSynthAP::findDefaultInstrument();
        ::setenv ("LUMENARA_DEFAULT_INSTRUMENT", "", 1);

        if (! bank.existsAsFile())
        {
            state.SkipWithError ("the default instrument is not built beside lumenara-bench");
            return;
        }

        loadInstrument (state, bank);
    }

    /** Ten thousand regions on one one-second sample; reports the memory the sounds take
        beyond the sample itself. */
    void loadManyRegions (benchmark::State& state)
    {
        auto& env = environment();
        const auto file = env.root.getChildFile ("many.sfz");

        if (! file.existsAsFile())
        {
            juce::String text;
            for (int i = 0; i < 10000; ++i)
                text << "<region> sample=tone.wav lokey=" << (i % 128) << " hikey=" << (i % 128) << "\n";
            file.replaceWithText (text);
        }

        loadInstrument (state, file);

        SfzInstrument instrument;
        const auto before = heapBytes();
        instrument.loadReplacing (file);
        const auto after = heapBytes();
        const auto sampleBytes = (double) instrument.getCurrentSample()->getMemoryBytes();
        state.counters["mb_beyond_sample"] = ((double) (after - before) - sampleBytes) / (1024.0 * 1024.0);
    }

    /** One megabyte of SFZ text with all its pairs on one line, read into a tree. */
    void parseLongLine (benchmark::State& state)
    {
        std::string text ("<region>");
        while (text.size() < 1024 * 1024)
            text += " x=1";

        const juce::String sfz (text);

        for (auto _ : state)
            benchmark::DoNotOptimize (SfzTextReader::parse (sfz).getNumChildren());

        state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.size());
    }

    /** One line of 16 MB holding a million opcodes of distinct names (a damaged or hostile
        file), read into a tree: the names past the bound a text may bring cost a lookup each.
        Target: under a second. */
    void parseDistinctNames (benchmark::State& state)
    {
        std::string text ("<region>");
        for (int i = 0; text.size() < 16 * 1024 * 1024; ++i)
            text += " op" + std::to_string (i) + "=1";

        const juce::String sfz (text);

        for (auto _ : state)
            benchmark::DoNotOptimize (SfzTextReader::parse (sfz).getNumChildren());

        state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.size());
    }

    /** Instruments whose sample paths hold thousands of names, as a damaged or hostile file
        may: an SFZ sample of 50 000 names, an SFZ default path of 20 000 names before 20
        regions and a stored bank's sample of 20 000 names, each refused by its length; and a
        bank sample of 2 000 names, about the longest path the system opens, looked up. Target:
        each in milliseconds, where looking such paths up once took seconds and hundreds of MB. */
    void loadDeepSamplePaths (benchmark::State& state)
    {
        const auto folder = environment().root.getChildFile ("deep");
        folder.createDirectory();

        const auto names = [] (int n) { return juce::String::repeatedString ("a/", n); };
        const auto shape = (int) state.range (0);
        const auto isBank = shape >= 2;
        const auto file = folder.getChildFile (isBank ? "Bank" + juce::String (shape) : "deep" + juce::String (shape) + ".sfz");

        if (shape == 0)
            file.replaceWithText ("<region> sample=" + names (50000) + "x.wav\n");
        else if (shape == 1)
            file.replaceWithText ("<control> default_path=" + names (20000) + "\n" + juce::String::repeatedString ("<region> sample=x.wav\n", 20));
        else
        {
            juce::ValueTree bank ("SFZPreset");
            bank.appendChild (juce::ValueTree ("region").setProperty ("sample", names (shape == 2 ? 20000 : 2000) + "x.wav", nullptr), nullptr);
            file.deleteFile();
            juce::FileOutputStream out (file);
            bank.writeToStream (out);
        }

        for (auto _ : state)
        {
            SfzInstrument instrument;

            if (isBank)
                instrument.readSampleBankFile (file);
            else
                instrument.readSFZFile (file);

            instrument.parseSFZValueTree (instrument.getSFZTree(), file);
            benchmark::DoNotOptimize (instrument.getMessages().size());
        }
    }

    /** The process's resident memory, as a host's memory figure shows it: pages actually
        touched, whichever thread's malloc arena or mapping holds them, rather than bytes
        allocated. */
    juce::int64 residentBytes()
    {
        long pages = 0, resident = 0;
        if (auto* statm = std::fopen ("/proc/self/statm", "r"))
        {
            if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
                resident = 0;
            std::fclose (statm);
        }

        return (juce::int64) resident * (juce::int64) ::sysconf (_SC_PAGESIZE);
    }

    /** CPU time of the whole process, every thread. */
    double processCpuSeconds()
    {
        ::rusage usage {};
        ::getrusage (RUSAGE_SELF, &usage);
        return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
             + 1.0e-6 * (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    }

    /** Instances made through the plug-in's entry point and prepared, as a host makes them,
        until each plays the default instrument. On a host's thread, they are made and prepared
        on a thread other than the message thread (as LV2 hosts do), which meanwhile goes on
        dispatching messages. */
    std::vector<std::unique_ptr<juce::AudioProcessor>> startInstances (int count, bool onHostThread = false)
    {
        ::unsetenv ("LUMENARA_DEFAULT_INSTRUMENT");
        std::vector<std::unique_ptr<juce::AudioProcessor>> instances;

        const auto make = [&instances, count]
        {
            for (int i = 0; i < count; ++i)
            {
                instances.emplace_back (createPluginFilter());
                instances.back()->setRateAndBufferSizeDetails (48000.0, 512);
                instances.back()->prepareToPlay (48000.0, 512);
            }
        };

        if (onHostThread)
        {
            std::atomic<bool> made { false };
            std::thread host ([&] { make(); made = true; });

            while (! made)
            {
                while (juce::dispatchNextMessageOnSystemQueue (true)) {}
                std::this_thread::yield();
            }

            host.join();
        }
        else
        {
            make();
        }

        ::setenv ("LUMENARA_DEFAULT_INSTRUMENT", "", 1);

        // As in a host, blocks run until each instance plays: a default preset still being
        // loaded when the instance was prepared sends the ask for the default instrument to
        // the next block.
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        const auto giveUp = juce::Time::getMillisecondCounter() + 60000;

        for (auto& instance : instances)
        {
            auto& synth = *static_cast<LumenaraSynthAP*> (instance.get());
            const auto plays = [&synth]
            {
                auto& sfz = synth.getSfzInstrument();
                const juce::SpinLock::ScopedLockType sl (sfz.getSoundListLock());
                return ! sfz.getSoundList().isEmpty();
            };

            while ((synth.isLoadingInstrument() || synth.hasPendingLoads() || ! plays())
                   && juce::Time::getMillisecondCounter() < giveUp)
            {
                block.clear();
                synth.processBlock (block, midi);
                midi.clear();
                BenchEnvironment::pump (2);
            }
        }

        return instances;
    }

    /** Waits until the audio of what an instance plays is decoded whole. The bank is decoded
        on demand and then in the background, once per process: until that ends, the process
        keeps growing by pages any later instance merely shares. */
    void waitUntilDecoded (juce::AudioProcessor& instance)
    {
        auto& sfz = static_cast<LumenaraSynthAP&> (instance).getSfzInstrument();
        const auto decoded = [&sfz]
        {
            const juce::SpinLock::ScopedLockType sl (sfz.getSoundListLock());
            for (auto* sound : sfz.getSoundList())
                if (auto* sample = sound->getSample(); sample != nullptr && ! sample->holdsAllFrames())
                    return false;
            return true;
        };

        const auto giveUp = juce::Time::getMillisecondCounter() + 60000;
        while (! decoded() && juce::Time::getMillisecondCounter() < giveUp)
            BenchEnvironment::pump (5);
    }

    bool defaultInstrumentIsBuilt (benchmark::State& state)
    {
        environment();
        ::unsetenv ("LUMENARA_DEFAULT_INSTRUMENT");
        const auto built = LumenaraSynthAP::findDefaultInstrument().existsAsFile();
        ::setenv ("LUMENARA_DEFAULT_INSTRUMENT", "", 1);

        if (! built)
            state.SkipWithError ("the default instrument is not built beside lumenara-bench");

        return built;
    }

    /** A fresh instance as a host starts one: made, prepared and playing its default
        instrument; CPU seconds of the whole process (every thread) per start. Target: under
        0.3 s. */
    void startUpWithDefaultInstrument (benchmark::State& state)
    {
        if (! defaultInstrumentIsBuilt (state))
            return;

        double cpu = 0.0;

        for (auto _ : state)
        {
            const auto before = processCpuSeconds();
            auto instances = startInstances (1);
            cpu += processCpuSeconds() - before;

            state.PauseTiming();
            instances.clear();
            state.ResumeTiming();
        }

        state.counters["cpu_seconds"] = cpu / (double) state.iterations();
    }

    /** Instances in one process, each playing the default instrument with its audio decoded
        whole: the resident memory they add together, in MB (run alone: memory an earlier
        benchmark freed may be reused). The bank's audio is held once however many play it.
        Target: eight under twice the memory of one. */
    void instancesOfTheDefaultInstrument (benchmark::State& state)
    {
        if (! defaultInstrumentIsBuilt (state))
            return;

        double megabytes = 0.0;

        for (auto _ : state)
        {
            const auto before = residentBytes();
            auto instances = startInstances ((int) state.range (0));
            for (auto& instance : instances)
                waitUntilDecoded (*instance);
            megabytes = (double) (residentBytes() - before) / (1024.0 * 1024.0);
        }

        state.counters["mb"] = megabytes;
    }

    /** What each instance costs by itself once one already plays in the process (the bank's
        audio and what the process holds once are paid): wall and CPU milliseconds to make,
        prepare and start a further instance on a host's thread, and the resident memory it
        adds, per instance. Targets: under 50 ms and under 3 MB. */
    void furtherInstances (benchmark::State& state)
    {
        if (! defaultInstrumentIsBuilt (state))
            return;

        const auto count = (int) state.range (0);
        double wallMs = 0.0, cpuMs = 0.0, megabytes = 0.0;

        for (auto _ : state)
        {
            state.PauseTiming();
            auto first = startInstances (1);
            waitUntilDecoded (*first.front());
            state.ResumeTiming();

            const auto residentBefore = residentBytes();
            const auto cpuBefore = processCpuSeconds();
            const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
            auto further = startInstances (count, true);
            wallMs += (juce::Time::getMillisecondCounterHiRes() - wallBefore) / (double) count;
            cpuMs += 1000.0 * (processCpuSeconds() - cpuBefore) / (double) count;
            megabytes = (double) (residentBytes() - residentBefore) / (1024.0 * 1024.0 * (double) count);

            state.PauseTiming();
            further.clear();
            first.clear();
            state.ResumeTiming();
        }

        state.counters["ms_each"] = wallMs / (double) state.iterations();
        state.counters["cpu_ms_each"] = cpuMs / (double) state.iterations();
        state.counters["mb_each"] = megabytes;
    }

    /** Runs lumenara-render (built beside this program) with the default instrument, found
        beside the binaries as a user's render finds it, and returns what it printed; empty,
        with the state told why, when it did not succeed. */
    juce::String runRenderer (benchmark::State& state, juce::StringArray args)
    {
        const auto renderer = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("lumenara-render");

        if (! renderer.existsAsFile())
        {
            state.SkipWithError ("lumenara-render is not built beside lumenara-bench");
            return {};
        }

        ::unsetenv ("LUMENARA_DEFAULT_INSTRUMENT");
        args.insert (0, renderer.getFullPathName());

        juce::ChildProcess child;
        juce::String text;
        if (! child.start (args))
            state.SkipWithError ("lumenara-render did not start");
        else if (text = child.readAllProcessOutput(); ! child.waitForProcessToFinish (600000) || child.getExitCode() != 0)
            state.SkipWithError (("lumenara-render failed: " + text).toRawUTF8());

        ::setenv ("LUMENARA_DEFAULT_INSTRUMENT", "", 1);
        return state.error_occurred() ? juce::String() : text;
    }

    /** lumenara-render, as the README runs it: load, the demo phrase, the WAV written. */
    void renderDemo (benchmark::State& state)
    {
        auto& env = environment();
        const auto output = env.root.getChildFile ("demo.wav");
        double renderedSeconds = 14.0;

        for (auto _ : state)
        {
            const auto text = runRenderer (state, { "-o", output.getFullPathName() });
            if (text.isEmpty())
                break;

            renderedSeconds = text.fromFirstOccurrenceOf ("(", false, false).getDoubleValue();
        }

        // Wall time of the whole render (start-up, instrument, demo) over the audio's length.
        state.counters["realtime_factor"] = benchmark::Counter (renderedSeconds > 0.0 ? (double) state.iterations() * renderedSeconds : 0.0,
                                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    /** A render of a MIDI file of a hostile shape (support/HostileShapes.h), at the size
        that once took minutes, through the synthesizer with its default instrument. */
    void renderHostileMidi (benchmark::State& state)
    {
        auto& env = environment();
        const auto shape = lumenara::test::shapes::midiShapes()[(size_t) state.range (0)];
        const auto midi = lumenara::test::shapes::writeMidi (env.root.getChildFile (juce::String (shape.name) + ".mid"),
                                                             shape.make (shape.hostileCount));
        state.SetLabel (shape.name);

        for (auto _ : state)
            if (runRenderer (state, { "--midi", midi.getFullPathName(), "--tail", "0", "-o", env.root.getChildFile ("shape.wav").getFullPathName() }).isEmpty())
                break;
    }

    /** One host block carrying that many note-ons and pitch bends at its first frame, through
        the synthesizer: its keyboard, MPE instrument, voices, learnt controls and chain. */
    void synthBlockOfEvents (benchmark::State& state)
    {
        auto& env = environment();
        const auto events = (int) state.range (0);

        LumenaraSynthAP synth;
        loadAndPrepare (synth, env.sfz, 48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        double blockNs = 0.0;

        for (auto _ : state)
        {
            state.PauseTiming();
            juce::MidiBuffer midi;
            MidiAppender block (midi);
            for (int i = 0; i < events / 2; ++i)
            {
                block.add (juce::MidiMessage::noteOn (1, i % 128, (juce::uint8) (1 + i % 127)), 0);
                block.add (juce::MidiMessage::pitchWheel (1, (i * 61) % 16384), 0);
            }
            buffer.clear();
            state.ResumeTiming();

            const auto start = std::chrono::steady_clock::now();
            synth.processBlock (buffer, midi);
            blockNs += (double) std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now() - start).count();
        }

        state.counters["ns_per_event"] = blockNs / ((double) state.iterations() * events);
    }
}

BENCHMARK (synthVoices)
    ->Args ({ 0, 512, 48000 })   // idle: no note held, the cost of an instance left open
    ->ArgsProduct ({ { 1, 8, 15 }, { 64, 512, 2048 }, { 44100, 48000, 96000 } })
    ->ArgNames ({ "voices", "block", "rate" })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

// Measured in CPU time, like the next: what an idle instance's open editor costs its audio thread.
BENCHMARK (synthIdleWithEditor)->Unit (benchmark::kMillisecond);

// Timed by hand: only the blocks count, not the overwriting of the caches between them.
BENCHMARK (synthIdleBetweenOthers)->Unit (benchmark::kMicrosecond)->UseManualTime()->Iterations (3000);

// Measured in CPU time: the figure is the voice's own cost, whatever else the machine runs.
BENCHMARK (synthFarFromRoot)
    ->ArgsProduct ({ { 1, 0 }, { 44100, 48000 }, { 64, 512 }, { 48000 }, { 0 } })
    ->ArgNames ({ "looped", "file_rate", "block", "rate", "panned" })
    ->Unit (benchmark::kMillisecond);

// The hardest case with the region panned and at a volume of its own, against the same case
// in the centre above.
BENCHMARK (synthFarFromRoot)
    ->Args ({ 1, 44100, 64, 48000, 1 })
    ->ArgNames ({ "looped", "file_rate", "block", "rate", "panned" })
    ->Unit (benchmark::kMillisecond);

// The hardest case at host rates below 44.1 kHz, which the synthesizer works at twice or four
// times, against 44.1 kHz itself.
BENCHMARK (synthFarFromRoot)
    ->ArgsProduct ({ { 1 }, { 44100 }, { 64 }, { 16000, 22050, 32000, 44100 }, { 0 } })
    ->ArgNames ({ "looped", "file_rate", "block", "rate", "panned" })
    ->Unit (benchmark::kMillisecond);

BENCHMARK (synthDense)->Arg (64)->Arg (512)->ArgName ("block")->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (loadDefaultBank)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (startUpWithDefaultInstrument)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (instancesOfTheDefaultInstrument)->Arg (1)->Arg (8)->ArgName ("instances")->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (furtherInstances)->Arg (8)->ArgName ("instances")->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (loadManyRegions)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (parseLongLine)->Unit (benchmark::kMillisecond);
BENCHMARK (parseDistinctNames)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (loadDeepSamplePaths)->DenseRange (0, 3)->ArgName ("shape")->Unit (benchmark::kMillisecond)->Iterations (3);

BENCHMARK (renderDemo)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();

// Each a whole render, wall time: files whose shape once made reading and playing take time
// that grows with the square of their events (target: each under 2 s), and a host block of
// that many events at one frame (ns_per_event stays flat as the events grow).
BENCHMARK (renderHostileMidi)->DenseRange (0, 3)->ArgName ("shape")->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
BENCHMARK (synthBlockOfEvents)->Arg (1000)->Arg (10000)->Arg (100000)->ArgName ("events")->Unit (benchmark::kMillisecond)->Iterations (3);

} // namespace synthBench

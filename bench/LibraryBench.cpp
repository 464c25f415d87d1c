// The content library at the size of a large collection, with files generated once per run:
// - scanning a folder of 10000 short WAV files into the catalogue (target under 10 s);
// - a start of the library whose stored samples list holds 10000 entries, from construction
//   until the catalogue is read and merged (target under 300 ms).

#include "library/LibraryFiles.h"
#include "library/LibraryManager.h"

#include "framework/globals.h"

#include <benchmark/benchmark.h>

namespace juce
{
    // JUCE's own dispatcher of one message, used by its message loops.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace libraryBench
{
namespace
{
    constexpr int numFiles = 10000;

    /** Runs the message loop (where the library merges what its threads found) until done. */
    void waitFor (const std::function<bool()>& done)
    {
        while (! done())
        {
            while (juce::dispatchNextMessageOnSystemQueue (true)) {}
            juce::Thread::sleep (1);
        }
    }

    /** 10000 WAV files of 50 ms in 100 folders, written once. */
    juce::File audioFolder()
    {
        static const auto folder = []
        {
            const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("lumenara-bench-audio-" + juce::String (juce::Time::currentTimeMillis()));

            juce::WavAudioFormat wav;
            juce::AudioBuffer<float> tone (1, 400);
            for (int i = 0; i < tone.getNumSamples(); ++i)
                tone.setSample (0, i, 0.5f * std::sin ((float) i * 0.3f));

            for (int i = 0; i < numFiles; ++i)
            {
                const auto file = root.getChildFile ("Artist " + juce::String (i / 100)).getChildFile ("hit " + juce::String (i) + ".wav");
                file.getParentDirectory().createDirectory();

                std::unique_ptr<juce::OutputStream> out (file.createOutputStream().release());
                std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), 8000.0, 1, 16, {}, 0));
                out.release();
                writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
            }

            return root;
        }();

        return folder;
    }

    void clearLibraryFolder()
    {
        LibraryFiles::getFolder().deleteRecursively();
        LibraryFiles::getFolder().createDirectory();
    }
}

static void BM_ScanTenThousandFiles (benchmark::State& state)
{
    const auto folder = audioFolder();
    clearLibraryFolder();

    for (auto _ : state)
    {
        state.PauseTiming();
        auto library = std::make_unique<LibraryManager>();
        waitFor ([&] { return library->isCatalogueLoaded() && ! library->isScanning(); });
        state.ResumeTiming();

        library->scanDirectory (folder);
        waitFor ([&] { return ! library->isScanning() && library->getSamples().getNumChildren() >= numFiles; });

        state.PauseTiming();
        library.reset();
        clearLibraryFolder();
        state.ResumeTiming();
    }

    state.counters["files"] = numFiles;
}
BENCHMARK (BM_ScanTenThousandFiles)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();

static void BM_LoadTenThousandEntries (benchmark::State& state)
{
    clearLibraryFolder();

    juce::ValueTree samples ("Samples");
    for (int i = 0; i < numFiles; ++i)
    {
        const auto path = "/home/user/Music/Artist " + juce::String (i / 100) + "/hit " + juce::String (i) + ".wav";
        samples.appendChild (juce::ValueTree ("Sample", { { "title", "hit " + juce::String (i) }, { "filename", "hit " + juce::String (i) },
                                                          { "path", path }, { "source", path }, { "originalFile", path },
                                                          { "artist", "Artist " + juce::String (i / 100) }, { "name", "hit " + juce::String (i) },
                                                          { "length", 0.05 }, { "duration", 0.05 } }), nullptr);
    }

    const auto file = LibraryFiles::getFile ("Samples");
    LibraryFiles::write (file, samples);

    for (auto _ : state)
    {
        auto library = std::make_unique<LibraryManager>();
        waitFor ([&] { return library->isCatalogueLoaded(); });

        if (library->getSamples().getNumChildren() != numFiles)
            state.SkipWithError ("the stored list did not load whole");

        state.PauseTiming();
        library.reset();                        // writes the list back: the next start reads it again
        state.ResumeTiming();
    }

    state.counters["entries"] = numFiles;
    state.counters["file_bytes"] = (double) file.getSize();
}
BENCHMARK (BM_LoadTenThousandEntries)->Unit (benchmark::kMillisecond)->Iterations (5)->UseRealTime();

} // namespace libraryBench

// The preset list and its search at the size of a large library: 5000 preset files in 25 pack
// folders, each with its metadata and a 6 KB state (18 KB of hex), written once per run.
// Measured: the walk that rebuilds the list (target under 200 ms), the list rebuilt into a
// processor (into the content library's empty list of the product), the once-per-processor
// read of every file's metadata, freezing the entries for searching, and one search (target
// under 5 ms).

#include "framework/InternalPlugin.h"
#include "library/LibraryManager.h"
#include "presets/PresetFile.h"
#include "presets/PresetFolders.h"
#include "presets/PresetIndex.h"
#include "presets/PresetScanner.h"

#include <benchmark/benchmark.h>

namespace presetBench
{
namespace
{
    constexpr int numPresets = 5000;
    constexpr const char* product = "Bench Synth";

    /** Writes the library once; later calls find it in place. */
    const std::vector<PresetScanner::Found>& library()
    {
        static const auto found = []
        {
            const auto plugin = PresetFolders::getUserPresets().getChildFile (product);
            const juce::StringArray words { "warm", "bright", "dark", "soft", "pad", "lead", "bass", "keys", "pluck", "string" };

            juce::MemoryBlock state (6 * 1024);
            juce::Random random (1);
            random.fillBitsRandomly (state.getData(), state.getSize());

            for (int i = 0; i < numPresets; ++i)
            {
                const auto name = words[i % 10].substring (0, 1).toUpperCase() + words[i % 10].substring (1) + " " + juce::String (i);

                juce::ValueTree meta ("meta");
                meta.setProperty ("name", name, nullptr);
                meta.setProperty ("tags", words[(i / 10) % 10] + " " + words[(i / 100) % 10], nullptr);
                meta.setProperty ("comments", "Preset number " + juce::String (i) + " of the benchmark", nullptr);
                meta.setProperty ("product_name", product, nullptr);
                meta.setProperty ("product_version", "9.09", nullptr);

                const auto file = plugin.getChildFile ("Pack " + juce::String (i % 25)).getChildFile (name + ".fx");
                PresetFile::write (PresetFile::build (meta, state, name), file);
            }

            return PresetScanner::scan (product);
        }();

        return found;
    }

    struct BenchProcessor : InternalPlugin
    {
        BenchProcessor() : InternalPlugin (BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo(), true)) { initParams(); }
        const juce::String getName() const override { return product; }
        void prepareToPlay_internal (double, int) override {}
        void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        juce::Component* createNativeUI() override { return nullptr; }
    };

    /** The library's entries with their metadata, as the deep refresh leaves them. */
    juce::ValueTree entries()
    {
        static const auto tree = []
        {
            juce::ValueTree presets ("presets");
            for (const auto& f : library())
                if (auto e = PresetScanner::readEntry (f, product); e.isValid())
                    presets.appendChild (e, nullptr);
            return presets;
        }();
        return tree;
    }
}

static void BM_PresetListScan (benchmark::State& state)
{
    library();
    size_t found = 0;
    for (auto _ : state)
        found = PresetScanner::scan (product).size();

    state.counters["presets"] = (double) found;
}
BENCHMARK (BM_PresetListScan)->Unit (benchmark::kMillisecond)->MinTime (2.0);

static void BM_PresetListRefreshIntoProcessor (benchmark::State& state)
{
    library();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = std::make_unique<BenchProcessor>();
        {
            // The hardest case: the library's list of the product holds nothing yet, so every
            // preset becomes a new entry of it.
            auto list = processor->getPresetsTree();
            const juce::ScopedLock sl (processor->sharedData->getLibrary().getLock());
            list.removeAllChildren (nullptr);
        }
        state.ResumeTiming();

        processor->refreshPresetsNow();
        benchmark::DoNotOptimize (processor->presetNames.size());

        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_PresetListRefreshIntoProcessor)->Unit (benchmark::kMillisecond)->MinTime (2.0);

static void BM_PresetMetadataReadAll (benchmark::State& state)
{
    const auto& found = library();
    for (auto _ : state)
    {
        int read = 0;
        for (const auto& f : found)
            read += PresetScanner::readEntry (f, product).isValid() ? 1 : 0;
        benchmark::DoNotOptimize (read);
    }
}
BENCHMARK (BM_PresetMetadataReadAll)->Unit (benchmark::kMillisecond)->Iterations (3);

static void BM_PresetIndexBuild (benchmark::State& state)
{
    const auto presets = entries();
    for (auto _ : state)
        benchmark::DoNotOptimize (PresetIndex::build (presets));
}
BENCHMARK (BM_PresetIndexBuild)->Unit (benchmark::kMillisecond);

static void BM_PresetSearch (benchmark::State& state)
{
    const auto index = PresetIndex::build (entries());
    const juce::StringArray texts { "pad", "warm bass", "\"number 4999\"", "nothing at all" };
    const auto& text = texts[(int) state.range (0)];

    int matches = 0;
    for (auto _ : state)
        matches = index->search (text).size();

    state.SetLabel (text.toStdString());
    state.counters["matches"] = matches;
}
BENCHMARK (BM_PresetSearch)->DenseRange (0, 3)->Unit (benchmark::kMillisecond);

} // namespace presetBench

// Cost per sample of a filter band at each order, settled and while gliding, beside plain
// JUCE IIR cascades of the same design (float in place, and double with the same float/double
// conversion the band makes). Stereo blocks of 512 samples at 44.1 kHz.

#include "dsp/FilterBand.h"

#include <benchmark/benchmark.h>

namespace filterBandBench
{
namespace
{
    constexpr int blockSize = 512;
    constexpr double rate = 44100.0;

    // The fixed seed gives each benchmark the same samples, so their figures can be compared.
    // nextFloat() stays below 1, so the values run from -0.25 to just under 0.25.
    juce::AudioBuffer<float> noiseBlock()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::Random random (1);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);

        return buffer;
    }

    // Call it after the timed loop, once the iteration count is final: 1000 iterations that take 5
    // ms in all are 512000 samples, which gives about 9.8 ns.
    void perSampleCounter (benchmark::State& state)
    {
        // Inverted rate: the time per sample (of both channels), printed with its unit.
        state.counters["per_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    void filterBandSettled (benchmark::State& state)
    {
        FilterBand band;
        band.filterType = FilterBand::peak;
        band.order = (int) state.range (0);
        band.rebuildFilterCascades ((float) rate, 1000.0f, 1.0f, 2.0f);

        auto buffer = noiseBlock();
        // One block runs untimed after the design, so that whatever the band does only on its
        // first block stays out of the settled figure.
        band.process (buffer);

        for (auto _ : state)
        {
            band.process (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        perSampleCounter (state);
    }

    void filterBandGliding (benchmark::State& state)
    {
        FilterBand band;
        band.filterType = FilterBand::peak;
        band.order = (int) state.range (0);
        auto buffer = noiseBlock();
        // Flipped after each block, so the design goes 800, 1200, 800 and so on, and no two
        // successive blocks share one. The rebuild sits inside the timed loop, so its cost is part
        // of the figure.
        bool up = false;

        for (auto _ : state)
        {
            // A new design every block keeps every coefficient moving: runs of 10 samples.
            band.rebuildFilterCascades ((float) rate, up ? 1200.0f : 800.0f, 1.0f, 2.0f);
            up = ! up;
            band.process (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        perSampleCounter (state);
    }

    template <typename Sample>
    void juceCascade (benchmark::State& state)
    {
        const auto order = (int) state.range (0);
        // Each section takes the order-th root of the gain, so that the sections in series
        // multiply back to 2: at order 4 each has about 1.19.
        auto coefficients = juce::dsp::IIR::Coefficients<Sample>::makePeakFilter (rate, (Sample) 1000,
                                                                                  (Sample) 1, (Sample) std::pow (2.0, 1.0 / order));
        std::vector<juce::dsp::IIR::Filter<Sample>> filters;

        // Each filter keeps its own history, so each channel needs its own run of sections; only
        // the coefficients are shared. At order 4 the first channel uses filters 0 to 3 and the
        // second 4 to 7.
        for (int i = 0; i < 2 * order; ++i)
            filters.emplace_back (coefficients);

        auto buffer = noiseBlock();
        juce::AudioBuffer<Sample> work (2, blockSize);

        for (auto _ : state)
        {
            for (int c = 0; c < 2; ++c)
            {
                Sample* samples = nullptr;

                // Chosen at compile time, because a float pointer can't be assigned to samples
                // when Sample is double. The double form's copies in and back out are inside the
                // timed loop, so they count.
                if constexpr (std::is_same_v<Sample, float>)
                {
                    samples = buffer.getWritePointer (c);
                }
                else
                {
                    samples = work.getWritePointer (c);
                    const auto* in = buffer.getReadPointer (c);
                    std::copy (in, in + blockSize, samples);
                }

                juce::dsp::AudioBlock<Sample> block (&samples, 1, (size_t) blockSize);

                for (int s = 0; s < order; ++s)
                    filters[(size_t) (c * order + s)].process (juce::dsp::ProcessContextReplacing<Sample> (block));

                if constexpr (! std::is_same_v<Sample, float>)
                {
                    auto* out = buffer.getWritePointer (c);

                    for (int i = 0; i < blockSize; ++i)
                        out[i] = (float) samples[i];
                }
            }

            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        perSampleCounter (state);
    }
}

BENCHMARK (filterBandSettled)->Arg (1)->Arg (2)->Arg (4)->Arg (8);
BENCHMARK (filterBandGliding)->Arg (1)->Arg (2)->Arg (4)->Arg (8);
BENCHMARK_TEMPLATE (juceCascade, float)->Arg (1)->Arg (2)->Arg (4)->Arg (8);
BENCHMARK_TEMPLATE (juceCascade, double)->Arg (1)->Arg (2)->Arg (4)->Arg (8);

} // namespace filterBandBench

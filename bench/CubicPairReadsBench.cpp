// Cost per read of a voice's cubic reads at a held pitch: two runs of 64 positions (each frame
// and half a step on) read at once, as a slot reads a block, moving along a long sample.
// Argument 0: 1 for 16-bit frames; argument 1: the step in thousandths of a frame (an octave
// down, unison, a fifth up, an octave and a half up).

#include "dsp/CubicHermiteReader.h"

#include <benchmark/benchmark.h>

#include <juce_core/juce_core.h>

#include <vector>

namespace cubicPairReadsBench
{
namespace
{
    constexpr int sampleFrames = 1 << 16, reads = 64;

    template <typename Frame>
    void pairsAt (benchmark::State& state, double step)
    {
        juce::Random random (5);
        std::vector<Frame> frames[2];

        for (auto& channel : frames)
            for (int i = 0; i < sampleFrames; ++i)
                channel.push_back ((Frame) (random.nextInt (65536) - 32768));

        std::vector<double> at, halves;

        for (int j = 0; j < reads; ++j)
        {
            at.push_back (j * step);
            halves.push_back ((j + 0.5) * step);
        }

        std::vector<float> out[4];

        for (auto& v : out)
            v.resize (reads);

        const auto gain = 1.0f / 32768.0f;
        const auto span = reads * step + 8.0;
        auto origin = 2.0;

        for (auto _ : state)
        {
            CubicHermiteReader::readPair ({ at.data(), out[0].data(), out[1].data() }, { halves.data(), out[2].data(), out[3].data() },
                                          reads, origin, 1.0, 0.0, frames[0].data(), frames[1].data(), sampleFrames - 1, gain);
            benchmark::DoNotOptimize (out[0].data());
            benchmark::ClobberMemory();
            origin += span;

            if (origin + span >= sampleFrames - 8)
                origin = 2.0 + origin - std::floor (origin);
        }

        state.counters["per_read"] = benchmark::Counter ((double) state.iterations() * 2 * reads,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    void heldPitch (benchmark::State& state)
    {
        const auto step = (double) state.range (1) / 1000.0;

        if (state.range (0) != 0)
            pairsAt<std::int16_t> (state, step);
        else
            pairsAt<float> (state, step);
    }
}

BENCHMARK (heldPitch)->ArgsProduct ({ { 0, 1 }, { 500, 1000, 1498, 2828 } });
}

// Cost per frame of doubling a sample's frames as a slot does at a note start: a fresh stretch
// of a long 16-bit or float sample (argument 0: 1 for 16-bit), doubled with its read-ahead in
// one go, each start at another place of the sample. Argument 1 runs the eight-lane forms
// (where there is AVX2), 0 the four-lane ones.

#include "synth/DoubledFrames.h"
#include "dsp/VectorUnits.h"

#include <benchmark/benchmark.h>

#include <juce_core/juce_core.h>

#include <vector>

namespace doubledFramesBench
{
namespace
{
    constexpr int sampleFrames = 1 << 16;
    constexpr int stretchFrames = 160;   // what a piece of a slot reading slowly asks for at once

    void noteStarts (benchmark::State& state)
    {
        const auto wide = state.range (1) != 0;

        if (wide && ! VectorUnits::hasAvx2())
        {
            state.SkipWithError ("no AVX2");
            return;
        }

        VectorUnits::allowAvx2 (wide);

        juce::Random random (3);
        std::vector<std::int16_t> shorts[2];
        std::vector<float> floats[2];
        SampleData::View view;

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < sampleFrames; ++i)
            {
                shorts[ch].push_back ((std::int16_t) (random.nextInt (65536) - 32768));
                floats[ch].push_back ((float) shorts[ch].back() * SampleData::integerScale);
            }

            if (state.range (0) != 0)
                view.integers[ch] = shorts[ch].data();
            else
                view.floats[ch] = floats[ch].data();
        }

        view.numFrames = sampleFrames;

        DoubledFrames doubled;
        doubled.prepare (stretchFrames);
        const float* left = nullptr;
        const float* right = nullptr;
        int first = 0;

        for (auto _ : state)
        {
            doubled.forget();
            doubled.cover (view, first, stretchFrames, left, right);
            benchmark::DoNotOptimize (left);
            benchmark::DoNotOptimize (right);
            first = (first + 997) % (sampleFrames - 2 * stretchFrames);
        }

        state.counters["per_frame"] = benchmark::Counter ((double) state.iterations() * (stretchFrames + DoubledFrames::readAhead),
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        VectorUnits::allowAvx2 (true);
    }
}

BENCHMARK (noteStarts)->ArgsProduct ({ { 0, 1 }, { 0, 1 } });
}

// Cost per output frame of the half-band filter as a voice uses it: its slots' reads (one to
// four streams per channel, at twice the output rate) summed and brought down for both
// channels of a 32-frame piece (what a voice mostly brings down at once in dense passages),
// and a piece's values doubled in rate. Argument 1 runs the eight-lane forms (where there is
// AVX2), 0 the four-lane ones.

#include "dsp/HalfBandDecimator.h"
#include "dsp/VectorUnits.h"

#include <benchmark/benchmark.h>

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace halfBandDecimatorBench
{
namespace
{
    constexpr int pieceFrames = 32;

    std::vector<float> noise (int count, int seed)
    {
        juce::Random random (seed);
        std::vector<float> values ((size_t) count);

        for (auto& v : values)
            v = random.nextFloat() - 0.5f;

        return values;
    }

    bool chooseWidth (benchmark::State& state)
    {
        const auto wide = state.range (1) != 0;

        if (wide && ! VectorUnits::hasAvx2())
        {
            state.SkipWithError ("no AVX2");
            return false;
        }

        VectorUnits::allowAvx2 (wide);
        return true;
    }

    void perFrameCounter (benchmark::State& state)
    {
        state.counters["per_frame"] = benchmark::Counter ((double) state.iterations() * pieceFrames,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    void summedStreams (benchmark::State& state)
    {
        if (! chooseWidth (state))
            return;

        // As many voices as a dense passage sounds, each with its own reads, taken in turn: a
        // voice's reads have left the nearest cache by the time it is brought down again.
        constexpr int numVoices = 48;
        const auto numStreams = (int) state.range (0);
        std::vector<std::vector<float>> evens, odds;
        std::vector<std::array<HalfBandDecimator::Streams, 2>> voices ((size_t) numVoices);

        for (auto& channels : voices)
        {
            for (auto& streams : channels)
            {
                for (int s = 0; s < numStreams; ++s)
                {
                    const auto seed = (int) evens.size();
                    evens.push_back (noise (HalfBandDecimator::evenHistory + pieceFrames, 2 * seed));
                    odds.push_back (noise (HalfBandDecimator::oddHistory + pieceFrames, 2 * seed + 1));
                    streams.even[s] = evens.back().data() + HalfBandDecimator::evenHistory;
                    streams.odd[s] = odds.back().data() + HalfBandDecimator::oddHistory;
                }
            }
        }

        std::vector<float> left (pieceFrames), right (pieceFrames);
        float* const out[] { left.data(), right.data() };
        size_t voice = 0;

        for (auto _ : state)
        {
            HalfBandDecimator::decimateAddingSum (voices[voice].data(), 2, numStreams, out, pieceFrames);
            voice = (voice + 1) % voices.size();
            benchmark::DoNotOptimize (left.data());
            benchmark::DoNotOptimize (right.data());
        }

        perFrameCounter (state);
        VectorUnits::allowAvx2 (true);
    }

    void halfway (benchmark::State& state)
    {
        if (! chooseWidth (state))
            return;

        const auto in = noise (pieceFrames + 2 * HalfBandDecimator::halfwayReach + 1, 9);
        std::vector<float> out (2 * pieceFrames);

        for (auto _ : state)
        {
            HalfBandDecimator::interpolateHalfwayInterleaved (in.data() + HalfBandDecimator::halfwayReach, out.data(), pieceFrames);
            benchmark::DoNotOptimize (out.data());
        }

        perFrameCounter (state);
        VectorUnits::allowAvx2 (true);
    }
}

BENCHMARK (summedStreams)->ArgsProduct ({ { 1, 2, 3, 4 }, { 0, 1 } });
BENCHMARK (halfway)->ArgsProduct ({ { 0 }, { 0, 1 } });

} // namespace halfBandDecimatorBench

// CPU time per second of stereo audio at 48 kHz in 512-sample blocks (the counter
// "cpu_per_audio_s": 10 ms per second is 1 % of one core) for the envelope follower and the bit
// crusher, each through the framework's block as an effect slot runs it, at their defaults and
// at their heaviest settings, and for one Chebyshev shaper.

#include "dsp/ChebyshevWaveShaper.h"
#include "effects/dynamics/BitCrusherProcessor.h"
#include "effects/dynamics/EnvFollowerProcessor.h"
#include "framework/InternalPluginType.h"

#include <benchmark/benchmark.h>

namespace crusherFollowerShaperBench
{
namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    juce::AudioBuffer<float> toneBlock (float gain)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, gain * (float) std::sin (0.0575 * i + c));
        return buffer;
    }

    /** Processes a fresh copy of the block per iteration, picking the block per iteration. */
    template <typename Process, typename Pick>
    void run (benchmark::State& state, Process&& process, Pick&& pick)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        int64_t iteration = 0;

        for (auto _ : state)
        {
            buffer.makeCopyOf (pick (iteration++), true);
            process (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.counters["cpu_per_audio_s"] = benchmark::Counter ((double) state.iterations() * blockSize / rate,
                                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    std::unique_ptr<InternalPlugin> slotEffect (int type)
    {
        auto effect = InternalPlugin::CreatePluginInstance (type);
        effect->runsModulators = true;   // as in an effect slot
        effect->enabledParam.setParamValue (1.0f);
        effect->prepareToPlay (rate, blockSize);
        return effect;
    }

    void envFollower (benchmark::State& state)
    {
        auto follower = slotEffect (ENVELOPE_FOLLOWER_TYPE);
        juce::MidiBuffer midi;

        // Heaviest: the level crosses the threshold every block, so the envelope restarts or
        // releases every time.
        const auto loud = toneBlock (0.5f), quiet = toneBlock (0.0001f);
        const auto crossing = state.range (0) != 0;

        run (state, [&] (auto& b) { follower->processBlock (b, midi); },
             [&] (int64_t i) -> const juce::AudioBuffer<float>& { return crossing && (i & 1) ? quiet : loud; });
    }

    void bitCrusher (benchmark::State& state)
    {
        auto processor = slotEffect (BITCRUSHER_TYPE);
        auto* crusher = dynamic_cast<BitCrusherProcessor*> (processor.get());
        juce::MidiBuffer midi;

        if (state.range (0) != 0)
        {
            // Loudest noise shaped by the input, a hold, the widest spread, and an eight-stage
            // filter redesigned every block by its LFO at full depth.
            crusher->getParameterByName ("Noise")->setParamValue (0.0f);
            crusher->getParameterByName ("Noise Mode")->setParamValue (1.0f);
            crusher->getParameterByName ("Rate Redux")->setParamValue (200.0f);
            crusher->getParameterByName ("Spread")->setParamValue (200.0f);
            crusher->getParameterByName ("Amp")->setParamValue (100.0f);
            crusher->getParameterByName ("Freq")->setParamValue (10.0f);
            crusher->getNoiseFilter().setFilterType (3);
            crusher->getNoiseFilter().setFilterOrder (8);
        }

        const auto tone = toneBlock (0.25f);
        run (state, [&] (auto& b) { crusher->processBlock (b, midi); },
             [&] (int64_t) -> const juce::AudioBuffer<float>& { return tone; });
    }

    void chebyshevShaper (benchmark::State& state)
    {
        ChebyshevWaveShaper shaper;
        shaper.setSampleRate ((int) rate, blockSize);
        shaper.setOrder ((int) state.range (0));

        const auto tone = toneBlock (0.8f);
        run (state, [&] (auto& b) { shaper.processBlock (b); },
             [&] (int64_t) -> const juce::AudioBuffer<float>& { return tone; });
    }
}

BENCHMARK (envFollower)->ArgName ("crossing")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (bitCrusher)->ArgName ("heaviest")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (chebyshevShaper)->ArgName ("order")->Arg (2)->Arg (5)->Unit (benchmark::kMicrosecond);

} // namespace crusherFollowerShaperBench

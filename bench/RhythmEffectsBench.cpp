// CPU time per second of stereo audio at 48 kHz (the counter "cpu_per_audio_s": 10 ms per
// second is 1 % of one core) for the rhythmic effects, each through the framework's block as an
// effect slot runs it, with the shared transport moving as the master moves it: the chance
// gate, glitch machine, stutter and AudioVisual analyser at their defaults and at their
// heaviest settings in 512-sample blocks; the grain effect at its defaults and re-cutting its
// largest grain every block in 64-sample blocks; and the wavetable reader's unison rendering.

#include "effects/rhythm/GaterProcessor.h"
#include "effects/rhythm/GlitchProcessor.h"
#include "effects/rhythm/GrainProcessor.h"
#include "effects/rhythm/StutterProcessor.h"
#include "effects/rhythm/WaveTableProcessor.h"
#include "framework/InternalPluginType.h"

#include <benchmark/benchmark.h>

namespace rhythmEffectsBench
{
namespace
{
    constexpr double rate = 48000.0;

    juce::AudioBuffer<float> toneBlock (int n)
    {
        juce::AudioBuffer<float> buffer (2, n);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, 0.3f * (float) std::sin (0.0575 * i + c));
        return buffer;
    }

    void report (benchmark::State& state, int blockSize)
    {
        state.counters["cpu_per_audio_s"] = benchmark::Counter ((double) state.iterations() * blockSize / rate,
                                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    /** Runs blocks through an effect as a slot does, the transport advancing with them; before
        each block, perBlock(iteration) may change what the effect is asked to do. */
    template <typename PerBlock>
    void runEffect (benchmark::State& state, InternalPlugin& effect, int blockSize, PerBlock&& perBlock)
    {
        juce::SharedResourcePointer<MySharedData> shared;
        shared->setDeviceSetup (rate, blockSize);
        effect.runsModulators = true;
        effect.prepareToPlay (rate, blockSize);

        const auto source = toneBlock (blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        int64_t iteration = 0;

        for (auto _ : state)
        {
            perBlock (iteration++);
            shared->playHead.moveMarkers (blockSize, (float) rate);
            buffer.makeCopyOf (source, true);
            effect.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        report (state, blockSize);
    }

    template <typename PerBlock>
    void runType (benchmark::State& state, int type, int blockSize, std::function<void (InternalPlugin&)> setUp, PerBlock&& perBlock)
    {
        auto effect = InternalPlugin::CreatePluginInstance (type);
        if (setUp)
            setUp (*effect);
        runEffect (state, *effect, blockSize, [&] (int64_t i) { perBlock (*effect, i); });
    }

    const auto nothing = [] (InternalPlugin&, int64_t) {};

    //==========================================================================
    void chanceGateDefaults (benchmark::State& state) { runType (state, CHANCE_GATE_TYPE, 512, {}, nothing); }

    void chanceGateEverySixteenth (benchmark::State& state)
    {
        runType (state, CHANCE_GATE_TYPE, 512, [] (InternalPlugin& p)
        {
            auto& gate = dynamic_cast<GaterProcessor&> (p);
            for (int i = 0; i < 16; ++i)
                gate.getSequencer().setProbability (i, 1.0f);
            p.getControlParameter (0)->setParamValue (1.0f);
        }, nothing);
    }

    void glitchDefaults (benchmark::State& state) { runType (state, GLITCH_MACHINE_TYPE, 512, {}, nothing); }

    void glitchHeaviest (benchmark::State& state)
    {
        runType (state, GLITCH_MACHINE_TYPE, 512, [] (InternalPlugin& p)
        {
            auto& glitch = dynamic_cast<GlitchProcessor&> (p);
            for (int i = 0; i < 16; ++i)
                glitch.getSequencer().setProbability (i, 1.0f);
            using G = GlitchProcessor;
            p.getControlParameter (G::lengthIndex)->setParamValue (1.0f);
            p.getControlParameter (G::repeatsIndex)->setParamValue (16.0f);
            p.getControlParameter (G::reverseChanceIndex)->setParamValue (50.0f);
            p.getControlParameter (G::pitchChanceIndex)->setParamValue (50.0f);
            p.getControlParameter (G::pitchShiftIndex)->setParamValue (12.0f);
            p.getControlParameter (G::lfoAmpIndex)->setValue (1.0f);
        }, nothing);
    }

    void stutterDefaults (benchmark::State& state) { runType (state, STUTTER_TYPE, 512, {}, nothing); }

    void stutterHeaviest (benchmark::State& state)
    {
        // The shortest grains two octaves up, moved after every pass: a new cut every few
        // hundred samples, faded out through the click-free fader, with the level matching on.
        runType (state, STUTTER_TYPE, 512, [] (InternalPlugin& p)
        {
            using S = StutterProcessor;
            p.getControlParameter (S::grainLengthIndex)->setParamValue (1.0f / 128.0f);
            p.getControlParameter (S::grainFreqIndex)->setParamValue (24.0f);
            p.getControlParameter (S::grainMoveIndex)->setParamValue (1.0f);
            p.getControlParameter (S::fadeLengthIndex)->setParamValue (100.0f);
            dynamic_cast<S&> (p).setDynamicsOption (true);
        }, nothing);
    }

    void audioVisual (benchmark::State& state) { runType (state, AUDIO_VISUAL_TYPE, 512, {}, nothing); }

    void grainDefaults (benchmark::State& state)
    {
        GrainProcessor grain;
        runEffect (state, grain, (int) state.range (0), [] (int64_t) {});
    }

    void grainRecutEveryBlock (benchmark::State& state)
    {
        // Half-measure grains, started somewhere else every 64-sample block, with the Gate on.
        GrainProcessor grain;
        using G = GrainProcessor;
        grain.getControlParameter (G::grainLengthIndex)->setParamValue (0.5f);
        grain.getControlParameter (G::fadeLengthIndex)->setParamValue (100.0f);
        grain.setGateOption (true);

        runEffect (state, grain, 64, [&grain] (int64_t i)
        {
            grain.getControlParameter (G::grainPositionIndex)->setValueNotifyingHost (i % 2 == 0 ? 0.0f : 0.75f);
        });
    }

    void wavetableUnison (benchmark::State& state)
    {
        // Eight voices across a table of 256 frames whose position sweeps every sample, over a
        // smoothed transient, into one channel of 512 samples.
        WaveTableProcessor table;
        std::array<double, 8> ratios {}, offsets {};
        std::array<float, 8> pans {};
        for (size_t v = 0; v < 8; ++v)
        {
            ratios[v] = 1.0 + 0.003 * (double) v;
            offsets[v] = 0.1 * (double) v;
            pans[v] = -1.0f + 0.25f * (float) v;
        }
        std::vector<float> positions (512);
        for (size_t i = 0; i < positions.size(); ++i)
            positions[i] = (float) i / 512.0f;

        juce::AudioBuffer<float> block (1, 512);
        double phase = 0.0, smoothing = 0.0;
        for (auto _ : state)
        {
            UnisonRenderContext context;
            context.startPhase = phase;
            context.phaseIncrement = 2048.0 * 220.0 / rate;
            context.numVoices = 8;
            context.voiceRatios = ratios.data();
            context.voicePans = pans.data();
            context.voicePhaseOffsets = offsets.data();
            context.positions = positions.data();
            context.transientStart = 0.0;
            context.smoothing = 0.5f;
            context.smoothingState = &smoothing;

            block.clear();
            table.getNextBlock (block, context);
            phase = std::fmod (phase + context.phaseIncrement * 512.0, 2048.0);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }

        report (state, 512);
    }
}

BENCHMARK (chanceGateDefaults)->Unit (benchmark::kMicrosecond);
BENCHMARK (chanceGateEverySixteenth)->Unit (benchmark::kMicrosecond);
BENCHMARK (glitchDefaults)->Unit (benchmark::kMicrosecond);
BENCHMARK (glitchHeaviest)->Unit (benchmark::kMicrosecond);
BENCHMARK (stutterDefaults)->Unit (benchmark::kMicrosecond);
BENCHMARK (stutterHeaviest)->Unit (benchmark::kMicrosecond);
BENCHMARK (audioVisual)->Unit (benchmark::kMicrosecond);
BENCHMARK (grainDefaults)->Arg (512)->Arg (64)->Unit (benchmark::kMicrosecond);
BENCHMARK (grainRecutEveryBlock)->Unit (benchmark::kMicrosecond);
BENCHMARK (wavetableUnison)->Unit (benchmark::kMicrosecond);

} // namespace rhythmEffectsBench

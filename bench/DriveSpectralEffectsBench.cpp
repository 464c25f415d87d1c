// CPU time per second of stereo audio at 48 kHz (the counter "cpu_per_audio_s": 10 ms per second
// is 1 % of one core) for the drive and curve-dynamics effects and the spectral and
// ring-modulation effects, each through the framework's block as an effect slot runs it, at
// its defaults and at its heaviest settings, in 64- and 512-sample blocks.

#include "EffectBenchSupport.h"

#include "effects/dynamics/MoravelleAP.h"
#include "effects/modulation/RingModProcessor.h"
#include "framework/InternalPluginType.h"
#include "framework/MySharedData.h"

#include <functional>

namespace driveSpectralEffectsBench
{
namespace
{
    void set (InternalPlugin& p, int index, float plain)
    {
        p.getControlParameter (index)->setParamValue (plain);
    }

    /** The effect switched on in a slot at the run's block size, at its defaults or at the
        settings heaviest leaves, processing a fresh copy of a noise block per iteration. */
    void runEffect (benchmark::State& state, int type, const std::function<void (InternalPlugin&)>& heaviest)
    {
        const auto blockSize = (int) state.range (1);
        juce::SharedResourcePointer<MySharedData> shared;
        shared->setDeviceSetup (effectbench::rate, blockSize);

        auto effect = InternalPlugin::CreatePluginInstance (type);
        effect->runsModulators = true;
        effect->enabledParam.setParamValue (1.0f);
        if (state.range (0) != 0)
            heaviest (*effect);
        effect->prepareToPlay (effectbench::rate, blockSize);

        juce::AudioBuffer<float> source (2, blockSize), buffer (2, blockSize);
        juce::Random random (1);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                source.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);

        juce::MidiBuffer midi;
        for (auto _ : state)
        {
            buffer.makeCopyOf (source, true);
            effect->processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.counters["cpu_per_audio_s"] = benchmark::Counter ((double) state.iterations() * blockSize / effectbench::rate,
                                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    void moravelle (benchmark::State& state)
    {
        // A real three-band split, peak detection with the automatic release, the morph and
        // the automatic makeup: every per-sample path the block has.
        runEffect (state, MORAVELLE_TYPE, [] (InternalPlugin& p)
        {
            auto& m = dynamic_cast<MoravelleAP&> (p);
            set (m, MoravelleAP::loCrossoverIndex, 200.0f);
            set (m, MoravelleAP::hiCrossoverIndex, 5000.0f);
            set (m, MoravelleAP::autoReleaseIndex, 1.0f);
            set (m, MoravelleAP::usePeakIndex, 1.0f);
            set (m, MoravelleAP::autoMakeupIndex, 1.0f);
            set (m, MoravelleAP::morphIndex, 50.0f);
            m.setMorphEnabled (true);
        });
    }

    void zestora (benchmark::State& state)
    {
        runEffect (state, ZESTORA_TYPE, [] (InternalPlugin& p) { p.getParameterByName ("Limit")->setParamValue (1.0f); });
    }

    void overdrive (benchmark::State& state)
    {
        // Every harmonic generator running, full fatten, the compressor working.
        runEffect (state, OVERDRIVE_TYPE, [] (InternalPlugin& p)
        {
            for (const auto* name : { "Dist B", "Dist C", "Dist D", "Dist E", "Fatten" })
                p.getParameterByName (name)->setParamValue (100.0f);
            p.getParameterByName ("Threshold")->setParamValue (-40.0f);
        });
    }

    void stereoizer (benchmark::State& state)
    {
        runEffect (state, STEREOIZER_TYPE, [] (InternalPlugin& p)
        {
            p.getParameterByName ("Width")->setParamValue (1.0f);
            p.getParameterByName ("Min Freq")->setParamValue (20.0f);
            p.getParameterByName ("Max Freq")->setParamValue (20000.0f);
        });
    }

    void vocoder (benchmark::State& state)
    {
        // A shift: every bin remapped and resynthesised with its own phase.
        runEffect (state, VOCODER_TYPE, [] (InternalPlugin& p) { p.getParameterByName ("Pitch Shift")->setParamValue (7.0f); });
    }

    void ringMod (benchmark::State& state)
    {
        // The stereoizer on the carrier, the flanger and the chorus on the product.
        runEffect (state, RING_MOD_TYPE, [] (InternalPlugin& p)
        {
            for (const auto index : { RingModProcessor::stereoEnableIndex, RingModProcessor::flangerEnableIndex, RingModProcessor::chorusEnableIndex })
                set (p, index, 1.0f);
        });
    }
}

// Arguments: settings (0 defaults, 1 heaviest), block size.
#define DRIVE_SPECTRAL_BENCHMARK(name) \
    BENCHMARK (name)->ArgNames ({ "heaviest", "block" })->ArgsProduct ({ { 0, 1 }, { 64, 512 } })->Unit (benchmark::kMicrosecond)

DRIVE_SPECTRAL_BENCHMARK (moravelle);
DRIVE_SPECTRAL_BENCHMARK (zestora);
DRIVE_SPECTRAL_BENCHMARK (overdrive);
DRIVE_SPECTRAL_BENCHMARK (stereoizer);
DRIVE_SPECTRAL_BENCHMARK (vocoder);
DRIVE_SPECTRAL_BENCHMARK (ringMod);

} // namespace driveSpectralEffectsBench

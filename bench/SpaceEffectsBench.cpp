// CPU time per second of stereo audio (the counter "cpu_per_audio_s": 10 ms per second is 1 %
// of one core) for the modulation, delay and space effects, each through the framework's block
// as an effect slot runs it, at its defaults and at its heaviest settings, in 64- and
// 512-sample blocks at 44.1 and 48 kHz; and a bare juce::Reverb beside them, the measure the
// reverb is held to.

#include "EffectBenchSupport.h"

#include "effects/modulation/ChorusProcessor.h"
#include "effects/modulation/ConvolutionProcessor.h"
#include "effects/modulation/DelayLine.h"
#include "effects/modulation/DelayProcessor.h"
#include "effects/modulation/FlangerProcessor.h"
#include "effects/modulation/ReverbProcessor.h"
#include "effects/modulation/VibratoProcessor.h"
#include "effects/modulation/WispcatchProcessor.h"
#include "framework/InternalPluginType.h"
#include "framework/MySharedData.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace spaceEffectsBench
{
namespace
{
    /** The block size and rate of a run: its second and third arguments. */
    struct Setup
    {
        explicit Setup (const benchmark::State& state)
            : blockSize ((int) state.range (1)), rate ((double) state.range (2)) {}

        int blockSize;
        double rate;
    };

    /** Runs process on a fresh copy of a noise block per iteration and reports the CPU time per
        second of audio at the run's rate. */
    template <typename Process>
    void runAt (benchmark::State& state, const Setup& setup, Process&& process)
    {
        juce::AudioBuffer<float> source (2, setup.blockSize), buffer (2, setup.blockSize);
        juce::Random random (1);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < setup.blockSize; ++i)
                source.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);

        for (auto _ : state)
        {
            buffer.makeCopyOf (source, true);
            process (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.counters["cpu_per_audio_s"] = benchmark::Counter ((double) state.iterations() * setup.blockSize / setup.rate,
                                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    std::unique_ptr<InternalPlugin> slotEffect (int type, const Setup& setup)
    {
        juce::SharedResourcePointer<MySharedData> shared;
        shared->setDeviceSetup (setup.rate, setup.blockSize);

        auto effect = InternalPlugin::CreatePluginInstance (type);
        effect->runsModulators = true;   // as in an effect slot
        effect->enabledParam.setParamValue (1.0f);
        effect->prepareToPlay (setup.rate, setup.blockSize);
        return effect;
    }

    void set (InternalPlugin& p, const char* name, float plain)
    {
        if (auto* param = p.getParameterByName (name))
            param->setParamValue (plain);
    }

    /** Three seconds of decaying noise as a real file: the longest impulse the convolver takes. */
    juce::File threeSecondImpulse()
    {
        constexpr double rate = 48000.0;
        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lumenara-bench-impulse.wav");
        juce::AudioBuffer<float> h (1, 3 * (int) rate);
        juce::Random random (2);
        for (int i = 0; i < h.getNumSamples(); ++i)
            h.setSample (0, i, (random.nextFloat() - 0.5f) * std::exp (-2.0f * (float) i / (float) rate));

        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (h, 0, h.getNumSamples());
        return file;
    }

    /** The effect through its framework block, at the settings the setter leaves. */
    void runEffect (benchmark::State& state, int type, const std::function<void (InternalPlugin&)>& heaviest)
    {
        const Setup setup (state);
        auto effect = slotEffect (type, setup);
        if (state.range (0) != 0 && heaviest)
            heaviest (*effect);

        juce::MidiBuffer midi;
        runAt (state, setup, [&] (auto& b) { effect->processBlock (b, midi); });
    }

    void squareLfo (WaveGenProcessor& lfo)
    {
        lfo.getGenerator().waveType = WaveGenerator::square;
        lfo.getGenerator().triggerRefresh();
    }

    void tremolo (benchmark::State& state)
    {
        runEffect (state, TREMOLO_TYPE, [] (InternalPlugin& p) { set (p, "Depth", 100.0f); });
    }

    void vibrato (benchmark::State& state)
    {
        // The deepest, longest sweep of a square wave: every edge is a crossfaded jump.
        runEffect (state, VIBRATO_TYPE, [] (InternalPlugin& p)
        {
            set (p, "Depth", 100.0f);
            set (p, "Delay", 40.0f);
            set (p, "Freq", 1.0f / 64.0f);
            squareLfo (dynamic_cast<VibratoProcessor&> (p).getLFO());
        });
    }

    void chorus (benchmark::State& state)
    {
        runEffect (state, CHORUS_TYPE, [] (InternalPlugin& p)
        {
            set (p, "Depth", 100.0f);
            set (p, "Delay", 40.0f);
            set (p, "Freq", 0.125f);
            squareLfo (dynamic_cast<ChorusProcessor&> (p).getLFO());
        });
    }

    void flanger (benchmark::State& state)
    {
        runEffect (state, FLANGER_TYPE, [] (InternalPlugin& p)
        {
            set (p, "Depth", 10.0f);
            set (p, "Feedback", 50.0f);
            set (p, "Freq", 10.0f);
            set (p, "Spread", 200.0f);
            squareLfo (dynamic_cast<FlangerProcessor&> (p).getLFO());
        });
    }

    void delay (benchmark::State& state)
    {
        // Both lines at their longest with full feedback, their filters redesigned every block
        // by their LFOs at full depth; with argument 2 the filters also eight stages deep (a
        // choice of the filter's graph, not a parameter).
        const auto deepFilters = state.range (0) == 2;
        runEffect (state, DELAY_TYPE, [deepFilters] (InternalPlugin& p)
        {
            auto& d = dynamic_cast<DelayProcessor&> (p);
            for (int line = 0; line < DelayProcessor::numLines; ++line)
            {
                d.lineParam (line, DelayProcessor::timeOffset).setParamValue (1.0f);
                d.lineParam (line, DelayProcessor::offsetOffset).setParamValue (1.0f);
                d.lineParam (line, DelayProcessor::feedbackOffset).setParamValue (97.0f);
                d.lineParam (line, DelayProcessor::mixOffset).setParamValue (0.0f);
                d.lineParam (line, DelayProcessor::lfoAmountOffset).setParamValue (100.0f);
                if (deepFilters)
                    d.getLine (line).filter.setFilterOrder (8);
            }
        });
    }

    void reverb (benchmark::State& state)
    {
        // The largest room, the longest pre-delay, the filter swept every block; with argument
        // 2 the filter also eight stages deep.
        const auto deepFilter = state.range (0) == 2;
        runEffect (state, REVERB_TYPE, [deepFilter] (InternalPlugin& p)
        {
            for (auto* name : { "Size", "Width" })
                set (p, name, 100.0f);
            set (p, "PreDelay", 200.0f);
            set (p, "LFO %", 100.0f);
            if (deepFilter)
                dynamic_cast<ReverbProcessor&> (p).getFilter().setFilterOrder (8);
        });
    }

    void wispcatch (benchmark::State& state)
    {
        static const auto impulse = threeSecondImpulse();

        runEffect (state, WISPCATCH_TYPE, [] (InternalPlugin& p)
        {
            auto& w = dynamic_cast<WispcatchProcessor&> (p);
            set (w, "PreDelay", 200.0f);
            w.loadImpulseFromFile (impulse);
            w.prepareToPlay (w.getSampleRate(), w.getBlockSize());   // takes the new impulse at once
        });
    }

    void convolution (benchmark::State& state)
    {
        static const auto impulse = threeSecondImpulse();
        const Setup setup (state);

        ConvolutionProcessor convolver;
        juce::SharedResourcePointer<MySharedData> shared;
        shared->setDeviceSetup (setup.rate, setup.blockSize);
        convolver.loadImpulseFromFile (impulse);
        convolver.prepareToPlay (setup.rate, setup.blockSize);

        juce::MidiBuffer midi;
        runAt (state, setup, [&] (auto& b) { convolver.processBlock (b, midi); });
        state.counters["impulse_samples"] = convolver.getImpulseLength();
    }

    void bareJuceReverb (benchmark::State& state)
    {
        juce::Reverb reverb;
        juce::Reverb::Parameters p;
        p.roomSize = state.range (0) != 0 ? 1.0f : 0.5f;
        p.wetLevel = 1.0f;
        p.dryLevel = 0.0f;
        reverb.setParameters (p);

        runAt (state, Setup (state), [&] (auto& b) { reverb.processStereo (b.getWritePointer (0), b.getWritePointer (1), b.getNumSamples()); });
    }
}

// Arguments: settings (0 defaults, 1 heaviest, 2 heaviest with eight-stage filters), block size,
// sample rate.
#define SPACE_BENCHMARK(name, settings) \
    BENCHMARK (name)->ArgNames ({ "heaviest", "block", "rate" }) \
                    ->ArgsProduct ({ settings, { 64, 512 }, { 44100, 48000 } })->Unit (benchmark::kMicrosecond)

SPACE_BENCHMARK (tremolo, benchmark::CreateDenseRange (0, 1, 1));
SPACE_BENCHMARK (vibrato, benchmark::CreateDenseRange (0, 1, 1));
SPACE_BENCHMARK (chorus, benchmark::CreateDenseRange (0, 1, 1));
SPACE_BENCHMARK (flanger, benchmark::CreateDenseRange (0, 1, 1));
SPACE_BENCHMARK (delay, benchmark::CreateDenseRange (0, 2, 1));
SPACE_BENCHMARK (reverb, benchmark::CreateDenseRange (0, 2, 1));
SPACE_BENCHMARK (bareJuceReverb, benchmark::CreateDenseRange (0, 1, 1));
SPACE_BENCHMARK (wispcatch, benchmark::CreateDenseRange (0, 1, 1));
SPACE_BENCHMARK (convolution, { 1 });

} // namespace spaceEffectsBench

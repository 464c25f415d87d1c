// The per-voice work of a control span that the modulators and the amplitude envelope's gain
// conversion do: an envelope's moving gains for a span, and an LFO and an envelope asked for
// their outputs by many voices, each with its own state.

#include "modulation/ADSRMod.h"
#include "modulation/WaveGenMod.h"
#include "synth/DecibelGainCurve.h"

#include "dsp/VectorUnits.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace voiceModulatorsBench
{
namespace
{
    constexpr int spanFrames = 32;
    constexpr int voices = 64;

    /** A span's gains of a moving envelope (its attack), with the eight-lane form or the four. */
    void movingEnvelopeGains (benchmark::State& state)
    {
        VectorUnits::allowAvx2 (state.range (0) != 0);

        juce::NormalisableRange<float> range (-100.0f, 6.0f);
        range.setSkewForCentre (-24.0f);
        DecibelGainCurve curve;
        curve.follow (range);

        std::vector<float> positions (spanFrames * 256), gains (positions.size());
        for (size_t k = 0; k < positions.size(); ++k)
            positions[k] = 0.8f * (float) k / (float) positions.size();

        for (auto _ : state)
        {
            for (size_t k = 0; k < positions.size(); k += spanFrames)
                curve.gains (positions.data() + k, gains.data() + k, spanFrames);

            benchmark::DoNotOptimize (gains.data());
            benchmark::ClobberMemory();
        }

        VectorUnits::allowAvx2 (true);
        state.SetItemsProcessed (state.iterations() * (int64_t) positions.size());
    }

    /** Many voices' states of one modulator evaluated for a span each, as a voice's control
        span does: with all outputs read (the modulator drives the gain) or only the last. An
        envelope is kept moving: a state that reached its sustain starts again. */
    template <typename Modulator>
    void voicesOfOneModulator (benchmark::State& state, Modulator& modulator, float input)
    {
        std::vector<AutoMod::ModState::Ptr> states;

        for (int v = 0; v < voices; ++v)
        {
            states.push_back (new AutoMod::ModState());
            states.back()->numSamples = spanFrames;
            states.back()->inputValue = input;
            states.back()->kindValue = 0.01f * (float) v;
            states.back()->lastOutputOnly = state.range (0) != 0;
        }

        for (auto _ : state)
        {
            for (auto& s : states)
            {
                if (s->phase == ADSRMod::sustain)
                    s->playing = false;

                modulator.processAutomation (s);
            }

            benchmark::ClobberMemory();
        }

        state.SetItemsProcessed (state.iterations() * voices);
    }

    void voicesOfAnLfo (benchmark::State& state)
    {
        WaveGenMod lfo;
        voicesOfOneModulator (state, lfo, 0.0f);
    }

    void voicesOfAnEnvelope (benchmark::State& state)
    {
        ADSRMod envelope;
        envelope.setAttack (300.0f);
        envelope.setDecay (300.0f);
        voicesOfOneModulator (state, envelope, 1.0f);
    }
}

BENCHMARK (movingEnvelopeGains)->Arg (0)->Arg (1)->ArgName ("avx2");
BENCHMARK (voicesOfAnLfo)->Arg (0)->Arg (1)->ArgName ("lastOnly");
BENCHMARK (voicesOfAnEnvelope)->Arg (0)->Arg (1)->ArgName ("lastOnly");

} // namespace voiceModulatorsBench

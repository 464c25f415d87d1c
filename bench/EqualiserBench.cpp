// CPU time per second of stereo audio (48 kHz, 512-sample blocks) of the three equalisers
// through the framework's block, as in an effect slot, at their defaults and at their heaviest
// settings, each beside a plain JUCE equivalent measured in the same run:
// - Ombrel EQ: 4 bands at 0 dB (defaults) and all 10 bands at 96 dB per octave, against a
//   juce::dsp::IIR cascade of as many biquads (4 and 80 per channel);
// - the four-band equaliser: settled and with its crossovers gliding (a design every block),
//   against a Linkwitz-Riley four-band split and sum of juce::dsp::LinkwitzRileyFilter;
// - the graphic equaliser: 31 bands at 0 dB, and with its Q moving every block, against 31
//   bands of juce::dsp::IIR low- and high-pass filters added up.

#include "EffectBenchSupport.h"

#include "dsp/GraphicEQProcessor.h"
#include "dsp/MultiBandEQProcessor.h"
#include "dsp/OmbrelEQAP.h"
#include "framework/globals.h"

namespace equaliserBench
{
namespace
{
    using namespace effectbench;

    template <typename Processor>
    void prepare (Processor& p)
    {
        p.setRateAndBufferSizeDetails (rate, blockSize);
        p.prepareToPlay (rate, blockSize);
    }

    //==========================================================================
    void ombrelEQ (benchmark::State& state)
    {
        const auto heaviest = state.range (0) != 0;
        OmbrelEQAP eq;

        if (heaviest)
        {
            for (int k = 0; k < OmbrelEQAP::numBands; ++k)
            {
                auto& band = eq.getBand (k);
                band.set = true;
                band.enabled = true;
                band.order = 8;
                eq.getControlParameter (OmbrelEQAP::freqIndex (k))->setParamValue (100.0f * (float) (k + 1));
                eq.getControlParameter (OmbrelEQAP::gainIndex (k))->setParamValue (3.0f);
            }
        }

        prepare (eq);
        juce::MidiBuffer midi;
        run (state, [&] (juce::AudioBuffer<float>& b) { eq.processBlock (b, midi); });
    }

    void juceOmbrelEquivalent (benchmark::State& state)
    {
        const auto stages = state.range (0) != 0 ? OmbrelEQAP::numBands * 8 : 4;
        JuceCascade cascade (juce::dsp::IIR::Coefficients<float>::makePeakFilter (rate, 1000.0f, 1.0f, 1.1f), stages);
        run (state, [&] (juce::AudioBuffer<float>& b) { cascade.process (b); });
    }

    //==========================================================================
    void multiBandEQ (benchmark::State& state)
    {
        const auto gliding = state.range (0) != 0;
        MultiBandEQProcessor eq;
        prepare (eq);

        auto* freqLo = eq.getControlParameter (MultiBandEQProcessor::freqLoIndex);
        juce::MidiBuffer midi;
        bool up = false;

        run (state, [&] (juce::AudioBuffer<float>& b)
        {
            if (gliding)
                freqLo->setParamValue ((up = ! up) ? 400.0f : 200.0f);
            eq.processBlock (b, midi);
        });
    }

    void juceMultiBandEquivalent (benchmark::State& state)
    {
        // The usual tree: split at the middle crossover, then each half at its own; each half
        // takes the other half's crossover as an all-pass, so the bands add up flat.
        using LR = juce::dsp::LinkwitzRileyFilter<float>;
        LR middle, low, high, allPassOfHigh, allPassOfLow;
        const juce::dsp::ProcessSpec spec { rate, (juce::uint32) blockSize, 2 };

        for (auto [filter, frequency] : { std::pair { &low, 200.0f }, std::pair { &middle, 1264.9f }, std::pair { &high, 8000.0f },
                                          std::pair { &allPassOfHigh, 8000.0f }, std::pair { &allPassOfLow, 200.0f } })
        {
            filter->prepare (spec);
            filter->setCutoffFrequency (frequency);
        }

        allPassOfHigh.setType (LR::Type::allpass);
        allPassOfLow.setType (LR::Type::allpass);

        const float gains[] { 0.9f, 1.1f, 0.8f, 1.2f };

        run (state, [&] (juce::AudioBuffer<float>& b)
        {
            for (int c = 0; c < 2; ++c)
            {
                auto* x = b.getWritePointer (c);

                for (int i = 0; i < b.getNumSamples(); ++i)
                {
                    float below, above, b0, b1, b2, b3;
                    middle.processSample (c, x[i], below, above);
                    low.processSample (c, allPassOfHigh.processSample (c, below), b0, b1);
                    high.processSample (c, allPassOfLow.processSample (c, above), b2, b3);
                    x[i] = gains[0] * b0 + gains[1] * b1 + gains[2] * b2 + gains[3] * b3;
                }
            }
        });
    }

    //==========================================================================
    void graphicEQ (benchmark::State& state)
    {
        const auto movingQ = state.range (0) != 0;
        GraphicEQProcessor eq;
        prepare (eq);

        auto* q = eq.getControlParameter (GraphicEQProcessor::qIndex);
        juce::MidiBuffer midi;
        bool up = false;

        run (state, [&] (juce::AudioBuffer<float>& b)
        {
            if (movingQ)
                q->setParamValue ((up = ! up) ? 1.0f : 0.70710677f);
            eq.processBlock (b, midi);
        });
    }

    void juceGraphicEquivalent (benchmark::State& state)
    {
        constexpr int bands = 31;
        std::vector<juce::dsp::IIR::Filter<float>> lowPasses, highPasses;

        for (int k = 0; k < bands; ++k)
        {
            const auto upper = GraphicEQProcessor::getBandFrequency (juce::jmin (k, bands - 2), bands);
            const auto lower = GraphicEQProcessor::getBandFrequency (juce::jmax (k - 1, 0), bands);

            for (int c = 0; c < 2; ++c)
            {
                lowPasses.emplace_back (juce::dsp::IIR::Coefficients<float>::makeLowPass (rate, upper, 0.70710677f));
                highPasses.emplace_back (juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, lower, 0.70710677f));
            }
        }

        juce::AudioBuffer<float> work (2, blockSize), sum (2, blockSize);

        run (state, [&] (juce::AudioBuffer<float>& b)
        {
            sum.clear();

            for (int k = 0; k < bands; ++k)
            {
                work.makeCopyOf (b, true);

                for (int c = 0; c < 2; ++c)
                {
                    auto* samples = work.getWritePointer (c);
                    juce::dsp::AudioBlock<float> block (&samples, 1, (size_t) blockSize);
                    juce::dsp::ProcessContextReplacing<float> context (block);

                    if (k < bands - 1)
                        lowPasses[(size_t) (2 * k + c)].process (context);
                    if (k > 0)
                        highPasses[(size_t) (2 * k + c)].process (context);

                    sum.addFrom (c, 0, work, c, 0, blockSize, 1.0f);
                }
            }

            b.makeCopyOf (sum, true);
        });
    }
}

BENCHMARK (ombrelEQ)->ArgName ("heaviest")->Arg (0)->Arg (1);
BENCHMARK (juceOmbrelEquivalent)->ArgName ("heaviest")->Arg (0)->Arg (1);
BENCHMARK (multiBandEQ)->ArgName ("gliding")->Arg (0)->Arg (1);
BENCHMARK (juceMultiBandEquivalent);
BENCHMARK (graphicEQ)->ArgName ("movingQ")->Arg (0)->Arg (1);
BENCHMARK (juceGraphicEquivalent);

} // namespace equaliserBench

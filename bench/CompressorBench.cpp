// CPU time per second of stereo audio (48 kHz, 512-sample blocks) of the compressor and the
// multiband compressor through the framework's block, as in an effect slot, at their defaults
// and at their heaviest settings, each beside a plain JUCE equivalent measured in the same run:
// - the compressor: defaults (detector equaliser on with its 4 bands at 0 dB, RMS detection)
//   against juce::dsp::Compressor; heaviest (10 ms lookahead, all 10 detector bands at 96 dB
//   per octave, stereo link, automatic release and make-up, part mix) against
//   juce::dsp::Compressor behind a juce::dsp::DelayLine, with a juce::dsp::IIR cascade of 80
//   biquads per channel on a detector copy and a juce::dsp::DryWetMixer;
// - the multiband compressor: defaults, and with lookaheads and part mixes on every band,
//   against a three-band juce::dsp::LinkwitzRileyFilter split into three juce::dsp::Compressor.

#include "EffectBenchSupport.h"

#include "effects/dynamics/MBandCompressorProcessor.h"

namespace compressorBench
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

    void set (InternalPlugin& p, int index, float value)
    {
        p.getControlParameter (index)->setParamValue (value);
    }

    void prepareJuceCompressor (juce::dsp::Compressor<float>& c)
    {
        c.prepare ({ rate, (juce::uint32) blockSize, 2 });
        c.setThreshold (-15.0f);
        c.setRatio (2.0f);
        c.setAttack (1.0f);
        c.setRelease (50.0f);
    }

    //==========================================================================
    void compressor (benchmark::State& state)
    {
        CompressorProcessor comp;

        if (state.range (0) != 0)
        {
            set (comp, CompressorProcessor::lookaheadIndex, 10.0f);
            set (comp, CompressorProcessor::stereoLinkIndex, 50.0f);
            set (comp, CompressorProcessor::autoReleaseIndex, 1.0f);
            set (comp, CompressorProcessor::autoMakeupIndex, 1.0f);
            set (comp, CompressorProcessor::mixIndex, 70.0f);
            comp.mixInBase = true;

            auto& eq = comp.getDetectorEQ();
            for (int k = 0; k < OmbrelEQAP::numBands; ++k)
            {
                eq.getBand (k).set = true;
                eq.getBand (k).enabled = true;
                eq.getBand (k).order = 8;
                set (eq, OmbrelEQAP::freqIndex (k), 100.0f * (float) (k + 1));
                set (eq, OmbrelEQAP::gainIndex (k), 3.0f);
            }
        }

        prepare (comp);
        juce::MidiBuffer midi;
        run (state, [&] (juce::AudioBuffer<float>& b) { comp.processBlock (b, midi); });
    }

    void juceCompressorEquivalent (benchmark::State& state)
    {
        const auto heaviest = state.range (0) != 0;

        juce::dsp::Compressor<float> comp;
        prepareJuceCompressor (comp);

        juce::dsp::DelayLine<float> lookahead (1024);
        lookahead.prepare ({ rate, (juce::uint32) blockSize, 2 });
        lookahead.setDelay (480.0f);

        juce::dsp::DryWetMixer<float> mixer (480);
        mixer.prepare ({ rate, (juce::uint32) blockSize, 2 });
        mixer.setWetMixProportion (0.7f);
        mixer.setWetLatency (480.0f);

        JuceCascade detectorEQ (juce::dsp::IIR::Coefficients<float>::makePeakFilter (rate, 1000.0f, 1.0f, 1.04f), 80);
        juce::AudioBuffer<float> detector (2, blockSize);

        run (state, [&] (juce::AudioBuffer<float>& b)
        {
            juce::dsp::AudioBlock<float> block (b);
            juce::dsp::ProcessContextReplacing<float> context (block);

            if (heaviest)
            {
                detector.makeCopyOf (b, true);
                detectorEQ.process (detector);
                mixer.pushDrySamples (block);
                lookahead.process (context);
            }

            comp.process (context);

            if (heaviest)
                mixer.mixWetSamples (block);
        });
    }

    //==========================================================================
    void multibandCompressor (benchmark::State& state)
    {
        MBandCompressorProcessor m;

        if (state.range (0) != 0)
        {
            const int firsts[] { MBandCompressorProcessor::firstLoIndex, MBandCompressorProcessor::firstMidIndex,
                                 MBandCompressorProcessor::firstHiIndex };

            for (int b = 0; b < 3; ++b)
            {
                set (m, firsts[b] + 4, 2.0f + 4.0f * (float) b);   // lookaheads of 2, 6 and 10 ms
                set (m, b, 70.0f);                                  // part mix on every band
            }
        }

        prepare (m);
        juce::MidiBuffer midi;
        run (state, [&] (juce::AudioBuffer<float>& b) { m.processBlock (b, midi); });
    }

    void juceMultibandEquivalent (benchmark::State& state)
    {
        using LR = juce::dsp::LinkwitzRileyFilter<float>;
        LR low, high, allPassOfHigh;
        const juce::dsp::ProcessSpec spec { rate, (juce::uint32) blockSize, 2 };

        for (auto [filter, frequency] : { std::pair { &low, 200.0f }, std::pair { &high, 8000.0f }, std::pair { &allPassOfHigh, 8000.0f } })
        {
            filter->prepare (spec);
            filter->setCutoffFrequency (frequency);
        }
        allPassOfHigh.setType (LR::Type::allpass);

        juce::dsp::Compressor<float> compressors[3];
        for (auto& c : compressors)
            prepareJuceCompressor (c);

        juce::AudioBuffer<float> bands[3];
        for (auto& band : bands)
            band.setSize (2, blockSize);

        run (state, [&] (juce::AudioBuffer<float>& b)
        {
            for (int c = 0; c < 2; ++c)
            {
                const auto* x = b.getReadPointer (c);

                for (int i = 0; i < blockSize; ++i)
                {
                    float below, above, middle, top;
                    low.processSample (c, x[i], below, above);
                    high.processSample (c, above, middle, top);
                    bands[0].setSample (c, i, allPassOfHigh.processSample (c, below));
                    bands[1].setSample (c, i, middle);
                    bands[2].setSample (c, i, top);
                }
            }

            b.clear();

            for (int k = 0; k < 3; ++k)
            {
                juce::dsp::AudioBlock<float> block (bands[k]);
                compressors[k].process (juce::dsp::ProcessContextReplacing<float> (block));

                for (int c = 0; c < 2; ++c)
                    b.addFrom (c, 0, bands[k], c, 0, blockSize);
            }
        });
    }
}

BENCHMARK (compressor)->ArgName ("heaviest")->Arg (0)->Arg (1);
BENCHMARK (juceCompressorEquivalent)->ArgName ("heaviest")->Arg (0)->Arg (1);
BENCHMARK (multibandCompressor)->ArgName ("heaviest")->Arg (0)->Arg (1);
BENCHMARK (juceMultibandEquivalent);

} // namespace compressorBench

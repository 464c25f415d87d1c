#include "dsp/AutoFilterProcessor.h"
#include "modulation/WaveGenMod.h"
#include "DspTestSignals.h"
#include "FFTTestSupport.h"

#include "framework/ChainTestSupport.h"

#include <gtest/gtest.h>

namespace autoFilterTest
{
namespace
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 441;   // 10 ms: whole cycles of 100 Hz multiples

    double magnitudeDb (AutoFilterProcessor& filter, double frequency)
    {
        return dsptest::toDecibels (filter.getFilterBand().getMagnitudeForFrequency (frequency, rate));
    }

    /** Runs a sine through the framework block for `blocks` blocks; the amplitude of the last. */
    double sineThrough (AutoFilterProcessor& filter, double frequency, int blocks = 60)
    {
        const auto cycles = (int) std::round (frequency * blockSize / rate);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto x = (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (b * blockSize + i) / rate);
                block.setSample (0, i, x);
                block.setSample (1, i, x);
            }

            filter.processBlock (block, midi);
        }

        return dsptest::amplitudeAtBin (block.getReadPointer (0), blockSize, cycles);
    }

    MidiParam& param (AutoFilterProcessor& filter, int index)
    {
        return *filter.getControlParameter (index);
    }
}

TEST (AutoFilter, FreshFilterIsATwelveDecibelLowPassAt8kHz)
{
    ffttest::SharedTransport transport;
    AutoFilterProcessor filter;

    EXPECT_EQ (filter.getName(), "AutoFilter");
    EXPECT_EQ (filter.pluginId, 2);
    EXPECT_NEAR (param (filter, AutoFilterProcessor::freqIndex).getParamValue(), 8000.1f, 0.5f);
    EXPECT_FLOAT_EQ (param (filter, AutoFilterProcessor::resIndex).getParamValue(), 1.0f);
    EXPECT_EQ (param (filter, AutoFilterProcessor::resIndex).getMaxRange().start, 0.1f);
    EXPECT_EQ (param (filter, AutoFilterProcessor::resIndex).getMaxRange().end, 12.0f);
    EXPECT_FALSE (param (filter, AutoFilterProcessor::gainIndex).isEnabled());
    EXPECT_EQ (filter.getFilterBand().filterType.load(), (int) FilterBand::lowPass);
    EXPECT_EQ (filter.getFilterBand().order.load(), 1);

    // Designed before it ever runs: flat below, Q 1 (0 dB) at the corner, 12 dB per octave
    // far above it.
    EXPECT_NEAR (magnitudeDb (filter, 200.0), 0.0, 0.1);
    EXPECT_NEAR (magnitudeDb (filter, 8000.1), 0.0, 0.1);
    EXPECT_NEAR (magnitudeDb (filter, 5000.0) - magnitudeDb (filter, 10000.0), 7.0, 4.0);
    EXPECT_LT (magnitudeDb (filter, 20000.0), -12.0);

    // And it filters so.
    filter.prepareToPlay (rate, blockSize);
    EXPECT_NEAR (sineThrough (filter, 200.0), 1.0, 0.02);
    EXPECT_LT (sineThrough (filter, 18000.0), 0.3);
}

TEST (AutoFilter, ParametersComeInTheOrderEmbeddersAddressThem)
{
    AutoFilterProcessor filter;

    const std::tuple<const char*, const char*> expected[] {
        { "intPlugEnabled", "Enabled" }, { "Mix", "Mix" }, { "Freq", "Freq" }, { "Res", "Res" }, { "Gain", "Gain" },
        { "LFOFreq", "LFO Freq" }, { "LFOAmp", "LFO %" }, { "LFOWarp", "LFO Skew" }, { "LFOPhase", "LFO Phase" },
    };

    ASSERT_EQ (filter.getNumParams(), 9);
    ASSERT_EQ (filter.getParameters().size(), 9);

    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ (param (filter, i).getId().toString(), std::get<0> (expected[i])) << i;
        EXPECT_EQ (param (filter, i).getName(), std::get<1> (expected[i])) << i;
    }

    // The copies share the framework's switches and the LFO's own parameters.
    EXPECT_EQ (param (filter, 0).getParam(), filter.enabledParam.getParam());
    EXPECT_EQ (param (filter, 1).getParam(), filter.mixParam.getParam());

    auto* lfo = dynamic_cast<WaveGenMod*> (filter.getLFOAutomator().get());
    ASSERT_NE (lfo, nullptr);
    EXPECT_TRUE (lfo->builtIn);
    EXPECT_EQ (param (filter, 5).getParam(), lfo->freqParam.getParam());
    EXPECT_EQ (param (filter, 6).getParam(), lfo->ampParam.getParam());
    EXPECT_EQ (param (filter, 7).getParam(), lfo->skewParam.getParam());
    EXPECT_EQ (param (filter, 8).getParam(), lfo->phaseParam.getParam());

    // Slot 0 keeps its LFO.
    filter.setMod (0, AutoMod::ADSR);
    EXPECT_EQ (filter.getLFOAutomator().get(), lfo);
}

TEST (AutoFilter, ShapeAndOrderSetTheResonanceRangeAndTheGainPerStage)
{
    ffttest::SharedTransport transport;
    AutoFilterProcessor filter;
    auto& res = param (filter, AutoFilterProcessor::resIndex);
    auto& gain = param (filter, AutoFilterProcessor::gainIndex);

    res.setParamValue (10.0f);
    filter.setFilterType (FilterBand::highPass);
    filter.setFilterOrder (4);
    EXPECT_EQ (res.getMaxRange().end, 3.0f);
    EXPECT_FLOAT_EQ (res.getParamValue(), 3.0f);
    EXPECT_FALSE (gain.isEnabled());

    for (const auto shape : { FilterBand::lowShelf, FilterBand::highShelf, FilterBand::peak })
    {
        filter.setFilterType (shape);
        EXPECT_TRUE (gain.isEnabled()) << shape;
    }

    // -24 dB over a peak of two stages: -12 dB, a factor of 10^-0.6, from each.
    filter.setFilterType (FilterBand::peak);
    filter.setFilterOrder (2);
    param (filter, AutoFilterProcessor::freqIndex).setParamValue (1000.0f);
    res.setParamValue (1.0f);
    gain.setParamValue (-24.0f);
    filter.prepareToPlay (rate, blockSize);

    EXPECT_NEAR (magnitudeDb (filter, 1000.0), -24.0, 0.05);
    const auto stage = filter.getFilterBand().getDesignedCoefficients();
    const auto w = std::polar (1.0, -juce::MathConstants<double>::twoPi * 1000.0 / rate);
    const auto stageMagnitude = std::abs (stage[0] + w * (stage[1] + w * stage[2])) / std::abs (1.0 + w * (stage[3] + w * stage[4]));
    EXPECT_NEAR (stageMagnitude, std::pow (10.0, -0.6), 1.0e-3);

    // Shapes and orders the band does not have are refused.
    filter.setFilterType (0);
    filter.setFilterOrder (3);
    EXPECT_EQ (filter.getFilterBand().filterType.load(), (int) FilterBand::peak);
    EXPECT_EQ (filter.getFilterBand().order.load(), 2);
}

TEST (AutoFilter, SceneKeysAreReadBackAndValidated)
{
    ffttest::SharedTransport transport;
    AutoFilterProcessor filter;
    filter.setFilterType (FilterBand::bandPass);
    filter.setFilterOrder (8);

    juce::ValueTree scene ("AutoFilter");
    filter.saveScene (scene);
    EXPECT_EQ ((int) scene["filterType"], 3);
    EXPECT_EQ ((int) scene["order"], 8);

    AutoFilterProcessor copy;
    copy.loadScene (scene);
    EXPECT_EQ (copy.getFilterBand().filterType.load(), 3);
    EXPECT_EQ (copy.getFilterBand().order.load(), 8);

    // Values a damaged or hostile preset may carry, and missing keys: a 12 dB low-pass.
    const std::tuple<juce::var, juce::var> damaged[] {
        { 99, 3 }, { 0, -5 }, { -1, 1000000 }, { "peak", 16 }, { {}, {} },
    };

    for (const auto& [type, order] : damaged)
    {
        juce::ValueTree bad ("AutoFilter");
        if (! type.isVoid())  bad.setProperty ("filterType", type, nullptr);
        if (! order.isVoid()) bad.setProperty ("order", order, nullptr);

        copy.loadScene (bad);
        EXPECT_EQ (copy.getFilterBand().filterType.load(), (int) FilterBand::lowPass) << type.toString();
        EXPECT_EQ (copy.getFilterBand().order.load(), 1) << order.toString();
    }

    // Through the framework's whole state, on the load/save thread.
    juce::ValueTree holder ("holder");
    filter.saveToTree (holder);
    AutoFilterProcessor restored;
    restored.loadFromTree (holder);
    ASSERT_TRUE (lumenara::test::waitUntilLoaded (restored));
    EXPECT_EQ (restored.getFilterBand().filterType.load(), 3);
    EXPECT_EQ (restored.getFilterBand().order.load(), 8);
    EXPECT_NE (restored.getLFOAutomator(), nullptr);
}

TEST (AutoFilter, ItsLfoSweepsTheCutoffThroughTheModulationEngine)
{
    ffttest::SharedTransport transport;
    AutoFilterProcessor filter;
    auto& freq = param (filter, AutoFilterProcessor::freqIndex);
    auto* lfo = dynamic_cast<WaveGenMod*> (filter.getLFOAutomator().get());
    ASSERT_NE (lfo, nullptr);

    // As in an effect slot: its modulators run, and "Freq" follows slot 0 once linked.
    filter.runsModulators = true;
    freq.getParam()->setModScalar (0, 1.0f);
    freq.setParamValue (800.0f);
    param (filter, AutoFilterProcessor::lfoFreqIndex).setParamValue (2.0f);
    param (filter, AutoFilterProcessor::lfoAmpIndex).setParamValue (100.0f);

    filter.prepareToPlay (rate, blockSize);

    // The LFO's wave tables are drawn on their own thread; on a busy machine that takes a moment.
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 10000;
    while (! lfo->generator->renderer.isReady() && juce::Time::getMillisecondCounter() < giveUpAt)
        juce::Thread::sleep (5);
    ASSERT_TRUE (lfo->generator->renderer.isReady());

    float lowest = 20000.0f, highest = 0.0f;
    double quietest = 0.0, loudest = -200.0;

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (int b = 0; b < 100; ++b)   // one second: two LFO cycles
    {
        block.clear();
        filter.processBlock (block, midi);

        const auto cutoff = filter.getFilterBand().freqSmoother.getCurrentValue();
        lowest = juce::jmin (lowest, cutoff);
        highest = juce::jmax (highest, cutoff);

        const auto at2k = magnitudeDb (filter, 2000.0);
        quietest = juce::jmin (quietest, at2k);
        loudest = juce::jmax (loudest, at2k);
    }

    EXPECT_LT (lowest, 200.0f);
    EXPECT_GT (highest, 5000.0f);
    EXPECT_LT (quietest, -20.0);    // the design follows: 2 kHz is cut while the cutoff is low
    EXPECT_GT (loudest, -1.0);      // and passes while it is high

    // With its amount at 0 the cutoff stays put.
    freq.getParam()->setModScalar (0, 0.0f);
    for (int b = 0; b < 10; ++b)
        filter.processBlock (block, midi);

    const auto settled = filter.getFilterBand().freqSmoother.getCurrentValue();
    for (int b = 0; b < 20; ++b)
        filter.processBlock (block, midi);

    EXPECT_NEAR (filter.getFilterBand().freqSmoother.getCurrentValue(), settled, 0.5f);
    EXPECT_NEAR (settled, 800.0f, 1.0f);
}

TEST (AutoFilter, PartlyWetMixAddsThePlainDrySignal)
{
    // A band-pass mixed half with its dry signal keeps its centre frequency at full level; an
    // all-passed dry signal would cancel it there.
    ffttest::SharedTransport transport;
    AutoFilterProcessor filter;
    filter.setFilterType (FilterBand::bandPass);
    param (filter, AutoFilterProcessor::freqIndex).setParamValue (1000.0f);
    param (filter, AutoFilterProcessor::resIndex).setParamValue (2.0f);
    param (filter, AutoFilterProcessor::mixIndex).setParamValue (50.0f);
    filter.mixInBase = true;
    filter.prepareToPlay (rate, blockSize);

    EXPECT_NEAR (sineThrough (filter, 1000.0), 1.0, 0.02);
    EXPECT_NEAR (sineThrough (filter, 10000.0), 0.5, 0.05);
}

TEST (AutoFilter, EmbeddedBlocksSoundAsTheWholeFrameworkBlock)
{
    // A voice runs its filter through the short way once the frame would change nothing; the
    // sound is the same as through the framework's whole block, from the start fade on, and a
    // node that changes the level takes the whole way again.
    ffttest::SharedTransport transport;
    AutoFilterProcessor whole, embedded;

    for (auto* f : { &whole, &embedded })
    {
        f->loadsDefaultPreset = false;
        param (*f, AutoFilterProcessor::freqIndex).setParamValue (900.0f);
        param (*f, AutoFilterProcessor::resIndex).setParamValue (4.0f);
        f->prepareToPlay (rate, blockSize);
    }

    juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random noise (7);

    for (int block = 0; block < 40; ++block)
    {
        if (block == 20)
            for (auto* f : { &whole, &embedded })
                f->outNode.volume.setParamValue (-6.0f);

        for (int i = 0; i < blockSize; ++i)
            for (int ch = 0; ch < 2; ++ch)
                a.setSample (ch, i, noise.nextFloat() * 2.0f - 1.0f);

        b.makeCopyOf (a);
        whole.processBlock (a, midi);
        embedded.processEmbeddedBlock (b, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "block " << block << ", channel " << ch << ", frame " << i;
    }

    EXPECT_GT (b.getRMSLevel (0, 0, blockSize), 0.01f);
}

TEST (AutoFilter, ResponseCurveIsRecomputedOnlyAfterADesign)
{
    ffttest::SharedTransport transport;
    AutoFilterProcessor filter;

    filter.refreshResponseCurve (100);
    const auto& response = filter.getFilterBand().response;
    ASSERT_EQ (response.size(), 100);
    EXPECT_NEAR (response[0], 0.0, 0.1);          // 20 Hz passes: 0 dB, negated
    EXPECT_GT (response[99], 12.0);               // 20 kHz is cut
    EXPECT_EQ (filter.getFreqResponse().isEmpty(), false);

    // No design since: the values stay. After one they follow at the next refresh.
    const auto lowest = response[0];
    filter.refreshResponseCurve (100);
    EXPECT_EQ (response[0], lowest);

    filter.setFilterType (FilterBand::highPass);
    EXPECT_EQ (response[0], lowest);
    filter.refreshResponseCurve (100);
    EXPECT_GT (response[0], 40.0);
}

TEST (AutoFilter, RunsInAnEffectSlotOfTheChain)
{
    using namespace lumenara::test;
    ffttest::SharedTransport transport;

    ChainMaster master;
    ASSERT_TRUE (loadInto (master.slot (0), nativeEntry (AUTO_FILTER_TYPE)));
    auto* filter = dynamic_cast<AutoFilterProcessor*> (master.slot (0).getEffect()->getPlugin());
    ASSERT_NE (filter, nullptr);
    EXPECT_EQ (filter->getParameters().size(), 9);

    prepare (master, rate, blockSize);
    // Its LFO's wave tables too, drawn on their own thread: until then the LFO reads silence.
    ASSERT_TRUE (waitUntilLoaded (master));

    const auto throughChain = [&master] (double frequency)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        for (int b = 0; b < 60; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto x = (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (b * blockSize + i) / rate);
                block.setSample (0, i, x);
                block.setSample (1, i, x);
            }

            master.processBlock (block, midi);
        }

        return dsptest::amplitudeAtBin (block.getReadPointer (0), blockSize, (int) std::round (frequency * blockSize / rate));
    };

    // The master halves its input; the slot's low-pass then keeps 200 Hz and cuts 18 kHz.
    EXPECT_NEAR (throughChain (200.0), 0.5, 0.02);
    EXPECT_LT (throughChain (18000.0), 0.15);

    // In the slot its LFO moves the cutoff once "Freq" is linked to it.
    filter->getControlParameter (AutoFilterProcessor::freqIndex)->setParamValue (800.0f);
    filter->getControlParameter (AutoFilterProcessor::freqIndex)->getParam()->setModScalar (0, 1.0f);
    filter->getControlParameter (AutoFilterProcessor::lfoAmpIndex)->setParamValue (100.0f);

    float lowest = 20000.0f, highest = 0.0f;
    juce::MidiBuffer midi;

    for (int b = 0; b < 100; ++b)
    {
        auto block = constantBuffer (2, blockSize, 0.0f);
        master.processBlock (block, midi);
        const auto cutoff = filter->getFilterBand().freqSmoother.getCurrentValue();
        lowest = juce::jmin (lowest, cutoff);
        highest = juce::jmax (highest, cutoff);
    }

    EXPECT_LT (lowest, 300.0f);
    EXPECT_GT (highest, 3000.0f);
}

} // namespace autoFilterTest

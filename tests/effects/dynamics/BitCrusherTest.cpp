/*
 * Drives a bit crusher built by the plugin factory with small hand-made blocks and compares the
 * samples that come out with worked values. The fixture gives each test a new, prepared processor;
 * a test then sets parameters by name and sends blocks straight into the effect's own block
 * method. The processor remembers things between blocks, such as its place in a held group or in
 * the display's count, so the order of the calls within a test is part of what is tested. The last
 * test saves the state, loads it into a second instance and waits on the message loop before
 * reading it back.
 */
#include "effects/dynamics/BitCrusherProcessor.h"
#include "framework/InternalPluginType.h"
#include "modulation/WaveGenMod.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace bitCrusherTest
{
namespace
{
    constexpr double rate = 48000.0;

    /** A bit crusher from the factory, prepared, with the noise off and the image left as it
        is, so that a block shows the crushing alone. */
    class BitCrusher : public ::testing::Test
    {
    protected:
        // Runs before each test. A failed ASSERT here also keeps the test's body from running, so
        // the tests may use the crusher pointer without checking it.
        void SetUp() override
        {
            processor = InternalPlugin::CreatePluginInstance (BITCRUSHER_TYPE);
            crusher = dynamic_cast<BitCrusherProcessor*> (processor.get());
            ASSERT_NE (crusher, nullptr);
            crusher->prepareToPlay (rate, 512);
            // Both differ from the defaults, -60 and 150. At -100 the noise is exactly zero, and
            // at 100 the left and right samples pass unchanged.
            set ("Noise", -100.0f);
            set ("Spread", 100.0f);
        }

        // Takes the value in the parameter's own unit, not 0 to 1. The ASSERT leaves only this
        // helper: an unknown name fails the test, but the caller runs on.
        void set (const juce::String& name, float value)
        {
            auto* p = crusher->getParameterByName (name);
            ASSERT_NE (p, nullptr) << name;
            p->setParamValue (value);
        }

        /** Runs the effect's own block on a copy of the samples (both channels alike). */
        std::vector<float> process (const std::vector<float>& left, const std::vector<float>& right)
        {
            // The left vector sets the block's length, so the right one must hold at least as many
            // samples.
            juce::AudioBuffer<float> b (2, (int) left.size());
            for (size_t i = 0; i < left.size(); ++i)
            {
                b.setSample (0, (int) i, left[i]);
                b.setSample (1, (int) i, right[i]);
            }
            crusher->processBlock_internal (b, midi);
            // The left channel is the return value and the right one is kept here, where the next
            // call overwrites it: read it before processing again.
            lastRight.assign (b.getReadPointer (1), b.getReadPointer (1) + b.getNumSamples());
            return { b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples() };
        }

        std::vector<float> process (const std::vector<float>& both) { return process (both, both); }

        std::unique_ptr<InternalPlugin> processor;
        // A typed view of the object that processor owns; it must not be deleted or used after
        // that one is gone.
        BitCrusherProcessor* crusher = nullptr;
        juce::MidiBuffer midi;
        std::vector<float> lastRight;
    };

    // Each value is worked out from its index, not by adding up steps, so rounding errors do not
    // pile up along the ramp.
    std::vector<float> ramp (int n, float start, float step)
    {
        std::vector<float> v ((size_t) n);
        for (int i = 0; i < n; ++i)
            v[(size_t) i] = start + step * (float) i;
        return v;
    }

    // Divides by the number of samples, so the block must not be empty.
    double rmsOf (const juce::AudioBuffer<float>& b, int channel)
    {
        double sum = 0.0;
        for (int i = 0; i < b.getNumSamples(); ++i)
            sum += (double) b.getSample (channel, i) * b.getSample (channel, i);
        return std::sqrt (sum / b.getNumSamples());
    }
}

TEST_F (BitCrusher, ParametersKeepTheirOrderNamesAndIdentifiers)
{
    // A row's position is the control index it is checked against. Shown name and identifier can
    // differ, as with "Freq" and "FilterLFOFreq", so both are pinned.
    const struct { const char* shown; const char* id; } expected[] = {
        { "Enabled", "intPlugEnabled" }, { "Mix", "Mix" }, { "Noise", "Noise" }, { "Bits", "Bits" },
        { "Rate Redux", "RateReduction" }, { "Noise Mode", "NoiseMode" }, { "Spread", "Spread" },
        { "Filter Enabled", "FilterEnabled" }, { "Filter Mix", "FilterMix" }, { "Filter Freq", "FilterFreq" },
        { "Filter Res", "FilterRes" }, { "Filter Gain", "FilterGain" }, { "Freq", "FilterLFOFreq" },
        { "Amp", "FilterLFO" }, { "Skew", "FilterLFOSkew" }, { "Phase", "FilterLFOPhase" },
    };

    // A second instance is needed because SetUp has already moved Noise and Spread away from the
    // defaults read below.
    auto fresh = InternalPlugin::CreatePluginInstance (BITCRUSHER_TYPE);
    ASSERT_EQ (fresh->getNumParams(), 16);
    ASSERT_EQ (fresh->getParameters().size(), 16);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (fresh->getControlParameter (i)->getName(), expected[i].shown) << i;
        EXPECT_EQ (fresh->getControlParameter (i)->getId().toString(), expected[i].id) << i;
    }

    EXPECT_EQ (fresh->getName(), "BitCrusher");
    EXPECT_EQ (fresh->pluginId, 17);
    EXPECT_FLOAT_EQ (fresh->getControlParameter (BitCrusherProcessor::noiseIndex)->getParamValue(), -60.0f);
    EXPECT_FLOAT_EQ (fresh->getControlParameter (BitCrusherProcessor::bitsIndex)->getParamValue(), 16.0f);
    EXPECT_FLOAT_EQ (fresh->getControlParameter (BitCrusherProcessor::rateReductionIndex)->getParamValue(), 1.0f);
    EXPECT_FLOAT_EQ (fresh->getControlParameter (BitCrusherProcessor::spreadIndex)->getParamValue(), 150.0f);
    // The default proportion and the starting value are separate things: Mix starts at 100
    // although its default lies half way.
    EXPECT_FLOAT_EQ (fresh->getControlParameter (BitCrusherProcessor::mixIndex)->getDefaultProportion(), 0.5f);
    EXPECT_FLOAT_EQ (fresh->getControlParameter (BitCrusherProcessor::mixIndex)->getParamValue(), 100.0f);
}

TEST_F (BitCrusher, BitsQuantiseTowardsZero)
{
    // With n bits the step is 1 / 2^n. At 2 bits, -0.99 x 4 = -3.96 is cut to -3, giving -0.75,
    // where rounding down would give -1. At 8 bits, 0.1 x 256 = 25.6 is cut to 25.
    const struct { float bits, in, out; } cases[] = {
        { 2.0f, 0.3f, 0.25f }, { 2.0f, -0.3f, -0.25f }, { 2.0f, 0.2499f, 0.0f }, { 2.0f, -0.99f, -0.75f },
        { 2.0f, 0.75f, 0.75f }, { 3.0f, 0.3f, 0.25f }, { 3.0f, 0.374f, 0.25f }, { 3.0f, -0.376f, -0.375f },
        { 8.0f, 0.1f, 25.0f / 256.0f },
    };

    for (const auto& c : cases)
    {
        set ("Bits", c.bits);
        EXPECT_FLOAT_EQ (process ({ c.in })[0], c.out) << c.bits << " bits, " << c.in;
    }
}

TEST_F (BitCrusher, RateReduxHoldsGroupsCountedOnFromBlockToBlock)
{
    // So many bits keep the quantising below the 1e-7 tolerance, leaving only the holding to be
    // seen.
    set ("Bits", 32.0f);

    // All values differ, so an output sample tells which input sample it was held from; heldFrom
    // lists those indices.
    const auto input = ramp (20, 0.01f, 0.01f);
    const struct { float redux; std::vector<int> heldFrom; } cases[] = {
        { 1.0f, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 } },
        { 4.0f, { 0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 16, 16, 16, 16 } },
        { 7.0f, { 0, 0, 0, 0, 0, 0, 0, 7, 7, 7, 7, 7, 7, 7, 14, 14, 14, 14, 14, 14 } },
    };

    for (const auto& c : cases)
    {
        set ("Rate Redux", c.redux);

        // From a fresh preparation, in blocks of 10, 3 and 7: the groups run on across them.
        crusher->prepareToPlay (rate, 512);
        std::vector<float> out;
        // The cuts fall inside groups on purpose: at a redux of 4, the group 8 to 11 spans the cut
        // at 10 and the group 12 to 15 the one at 13. A count restarted with each block would take
        // a new sample at both cuts.
        for (const auto& [from, length] : { std::pair { 0, 10 }, std::pair { 10, 3 }, std::pair { 13, 7 } })
        {
            const auto block = process ({ input.begin() + from, input.begin() + from + length });
            out.insert (out.end(), block.begin(), block.end());
        }

        for (size_t i = 0; i < input.size(); ++i)
            EXPECT_NEAR (out[i], input[(size_t) c.heldFrom[i]], 1e-7) << c.redux << " sample " << i;
    }
}

TEST_F (BitCrusher, SpreadNarrowsByMidSideAndHandsWideningToTheStereoizer)
{
    set ("Bits", 32.0f);
    const std::vector<float> left { 0.5f }, right { 0.1f };

    // Mid is (0.5 + 0.1) / 2 = 0.3 and side is 0.2. The spread scales the side: at 50 % it is 0.1,
    // giving 0.4 and 0.2, and at 0 % both channels are the mid.
    const struct { float spread, left, right; } cases[] = {
        { 100.0f, 0.5f, 0.1f },
        { 0.0f, 0.3f, 0.3f },
        { 50.0f, 0.4f, 0.2f },
    };

    for (const auto& c : cases)
    {
        set ("Spread", c.spread);
        EXPECT_NEAR (process (left, right)[0], c.left, 1e-6) << c.spread;
        EXPECT_NEAR (lastRight[0], c.right, 1e-6) << c.spread;
    }

    set ("Spread", 150.0f);
    // The output is not needed here; the block has to run before the widener's controls are read.
    process (left, right);
    auto& widener = crusher->getStereoizer();
    EXPECT_FLOAT_EQ (widener.getControlParameter (StereoizerProcessor::mixIndex)->getValue(), 0.5f);
    EXPECT_FLOAT_EQ (widener.getControlParameter (StereoizerProcessor::widthIndex)->getValue(), 0.5f);
}

TEST_F (BitCrusher, AMonoBlockIsTheSameSignalOnBothSides)
{
    set ("Bits", 32.0f);
    set ("Spread", 0.0f);   // mixes the two sides: whatever the second side held would show

    // Leaves -0.9 as the last input on the second side. If the mono block below were mixed with
    // it, the result would be (0.2 - 0.9) / 2 = -0.35 instead of 0.2.
    process ({ 0.9f, 0.9f, 0.9f }, { -0.9f, -0.9f, -0.9f });

    juce::AudioBuffer<float> mono (1, 3);
    for (int i = 0; i < 3; ++i)
        mono.setSample (0, i, 0.2f);
    // Called directly, since process() builds two channels.
    crusher->processBlock_internal (mono, midi);

    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (mono.getSample (0, i), 0.2f, 1e-7);
}

TEST_F (BitCrusher, NoiseFollowsItsLevelAndIsSilencedBySilentInputInNoiseMode)
{
    // Returns the left and right RMS, averaged over the last 32 of 40 blocks. The settings it
    // makes stay on the crusher, so every call sets all three again.
    auto noiseRms = [this] (float db, float mode, float input)
    {
        set ("Noise", db);
        set ("Noise Mode", mode);
        set ("Bits", 32.0f);

        double sum[2] {};
        for (int block = 0; block < 40; ++block)
        {
            juce::AudioBuffer<float> b (2, 512);
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (b.getWritePointer (c), input, 512);
            crusher->processBlock_internal (b, midi);
            if (block >= 8)   // past the filter's start
                for (int c = 0; c < 2; ++c)
                    sum[c] += rmsOf (b, c) / 32.0;
        }
        return std::pair<double, double> (sum[0], sum[1]);
    };

    // Compared exactly: noise that is off, or silenced by the input, must add nothing at all, not
    // merely something very quiet.
    EXPECT_EQ (noiseRms (-100.0f, 0.0f, 0.0f).first, 0.0);
    EXPECT_EQ (noiseRms (-40.0f, 1.0f, 0.0f), std::make_pair (0.0, 0.0));

    // The same filter shapes both levels: 20 dB apart in level is ten times in RMS.
    const auto quiet = noiseRms (-60.0f, 0.0f, 0.0f);
    const auto loud = noiseRms (-40.0f, 0.0f, 0.0f);
    // The upper bound lies just above -60 dB as a plain amplitude, 10^(-60 / 20) = 0.001.
    EXPECT_GT (quiet.first, 0.0002);
    EXPECT_LT (quiet.first, 0.0011);
    EXPECT_NEAR (loud.first / quiet.first, 10.0, 0.6);
    EXPECT_NEAR (loud.second / quiet.second, 10.0, 0.6);
}

TEST_F (BitCrusher, DisplayGetsEveryTenthSampleAcrossBlocks)
{
    // Lets the ramp reach the display without visible steps.
    set ("Bits", 32.0f);
    const auto first = ramp (25, 0.0f, 0.001f);
    const auto second = ramp (25, 0.025f, 0.001f);   // the stream goes on where the first block ended

    process (first);
    process (second);

    // Has twice the room the expected five points need, filled with a value the ramp never takes.
    std::vector<float> shown (10, -1.0f);
    const auto count = crusher->displayQueueL->getNumReady();
    crusher->displayQueueL->readFrom (shown.data(), count);

    // Counting on through both blocks picks 5 of the 50 samples. A count restarted at the second
    // block would pick 0, 10, 20, 25, 35 and 45, six in all.
    ASSERT_EQ (count, 5);
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR (shown[(size_t) k], 0.01f * (float) k, 1e-6) << k;   // samples 0, 10, 20, 30, 40
}

TEST_F (BitCrusher, TheLfoSweepsTheFilterAndKeepsItsDepthThroughAScene)
{
    auto lfo = crusher->getFilterLFO();
    ASSERT_NE (lfo, nullptr);
    auto* wave = dynamic_cast<WaveGenMod*> (lfo.get());
    ASSERT_NE (wave, nullptr);

    // The modulation depth is stored per slot, so the LFO's slot is found by comparing pointers.
    int slot = -1;
    for (int i = 0; i < crusher->getNumMods(); ++i)
        if (crusher->getMod (i) == lfo)
            slot = i;

    auto* filterFreq = crusher->getControlParameter (BitCrusherProcessor::filterFreqIndex);
    EXPECT_FLOAT_EQ (filterFreq->getParam()->readModScalar (slot), 0.5f);
    // Both controls must share one underlying parameter object, not hold equal values: this way a
    // change made through one shows in the other. The same goes for the filter frequency below.
    EXPECT_EQ (crusher->getControlParameter (BitCrusherProcessor::lfoAmpIndex)->getParam(), wave->ampParam.getParam());
    EXPECT_EQ (filterFreq->getParam(), crusher->getNoiseFilter().getControlParameter (AutoFilterProcessor::freqIndex)->getParam());

    crusher->setMod (slot, AutoMod::NONE);   // its kind is locked
    EXPECT_EQ (crusher->getMod (slot), lfo);

    // A scene keeps the user's depth, the parameters and the filter's own state.
    filterFreq->getParam()->setModScalar (slot, 0.2f);
    set ("Bits", 8.0f);
    set ("Filter Freq", 1000.0f);
    // The filter type is not among the sixteen parameters, so it comes back only if the filter's
    // own state is saved too.
    crusher->getNoiseFilter().setFilterType (3);

    juce::MemoryBlock state;
    crusher->getStateInformation (state);

    auto restoredProcessor = InternalPlugin::CreatePluginInstance (BITCRUSHER_TYPE);
    auto* restored = dynamic_cast<BitCrusherProcessor*> (restoredProcessor.get());
    restored->setStateInformation (state.getData(), (int) state.getSize());
    // Loading may still be under way when setStateInformation returns, so messages are pumped, for
    // 10 seconds at most, until the crusher and its filter have both finished. Values read earlier
    // could still be the defaults.
    ASSERT_TRUE (lumenara::test::pumpUntil ([restored]
    {
        auto& filter = restored->getNoiseFilter();
        return ! restored->isLoading() && filter.getFilterBand().filterType.load() == 3 && ! filter.isLoading();
    }, 10000));

    EXPECT_FLOAT_EQ (restored->getParameterByName ("Bits")->getParamValue(), 8.0f);
    EXPECT_NEAR (restored->getParameterByName ("Filter Freq")->getParamValue(), 1000.0f, 0.5f);
    EXPECT_EQ (restored->getNoiseFilter().getFilterBand().filterType.load(), 3);
    EXPECT_EQ (restored->getParameterByName ("Bits")->getCurrentRange().end, 24.0f);
    // The widener's phases come back with it, so a spread above 100 % sounds as it did.
    EXPECT_EQ (restored->getStereoizer().getPhaseSeed(), crusher->getStereoizer().getPhaseSeed());

    auto restoredLfo = restored->getFilterLFO();
    ASSERT_NE (restoredLfo, nullptr);
    // The restored instance has an LFO and slots of its own, so the slot is looked up again. The
    // depth of 0.2 differs from the initial 0.5, which shows that it came from the saved state.
    for (int i = 0; i < restored->getNumMods(); ++i)
        if (restored->getMod (i) == restoredLfo)
            EXPECT_FLOAT_EQ (restored->getControlParameter (BitCrusherProcessor::filterFreqIndex)->getParam()->readModScalar (i), 0.2f);
}

} // namespace bitCrusherTest

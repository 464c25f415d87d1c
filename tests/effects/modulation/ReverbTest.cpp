// The reverb: its fifteen parameters as scenes and MIDI maps know them, the reverb's settings,
// the framework's mix that makes "Mix" 0 the identity, and the pre-delay at the device rate.

#include "SpaceTestSupport.h"

#include "effects/modulation/ReverbProcessor.h"
#include "modulation/WaveGenMod.h"
#include "framework/InternalPluginType.h"

namespace reverbTest
{
namespace
{
    // Gives out a reverb that is already prepared. release() hands the object over from the
    // factory's base pointer, so the typed pointer is its one owner.
    std::unique_ptr<ReverbProcessor> makeReverb()
    {
        std::unique_ptr<ReverbProcessor> reverb (dynamic_cast<ReverbProcessor*> (InternalPlugin::CreatePluginInstance (REVERB_TYPE).release()));
        spacetest::prepare (*reverb);
        return reverb;
    }
}

TEST (Reverb, FifteenParametersInOrderUnderTheirSceneKeys)
{
    auto reverb = makeReverb();

    // The place in this list is the parameter's index. The id and the name are checked separately
    // because they can differ: the parameter kept as "FilterRes" is shown as "Q".
    const struct { const char* id; const char* name; } expected[] = {
        { "Mix", "Mix" }, { "PreDelay", "PreDelay" }, { "Size", "Size" }, { "Damping", "Damping" }, { "Width", "Width" },
        { "Freeze", "Freeze" }, { "FilterEnabled", "Filter Enabled" }, { "FilterMix", "Filter Mix" }, { "FilterFreq", "Freq" },
        { "FilterRes", "Q" }, { "FilterGain", "Filter Gain" }, { "FilterLFOFreq", "LFO F" }, { "FilterLFO", "LFO %" },
        { "FilterLFOSkew", "Filter LFO Skew" }, { "FilterLFOPhase", "Filter LFO Phase" },
    };

    ASSERT_EQ (reverb->getNumParams(), 15);
    ASSERT_EQ (reverb->getParameters().size(), 15);
    for (int i = 0; i < 15; ++i)
    {
        EXPECT_EQ (reverb->getControlParameter (i)->getId().toString(), expected[i].id);
        EXPECT_EQ (reverb->getControlParameter (i)->getName(), expected[i].name);
    }

    // The group begins at "Filter Mix". "Filter Enabled", one place before it in the list above,
    // therefore still belongs to the unnamed group with the reverb's own parameters.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (reverb->getParameterGroup (i), i >= ReverbProcessor::filterMixIndex ? "Filter" : "") << i;

    auto* mix = reverb->getControlParameter (ReverbProcessor::mixIndex);
    // The starting value and the default are two things: a new reverb stands at 100, while going
    // back to the default gives 20. The default is kept as a 0 to 1 position, so it is converted
    // before it is compared.
    EXPECT_EQ (mix->getParamValue(), 100.0f);
    EXPECT_NEAR (mix->from0to1 (mix->getDefaultValue()), 20.0f, 0.01f) << "the default, half way, is 20 %";
    EXPECT_EQ (reverb->getControlParameter (ReverbProcessor::preDelayIndex)->getParamValue(), 50.0f);
    EXPECT_EQ (reverb->getControlParameter (ReverbProcessor::lfoAmpIndex)->getParamValue(), 0.0f);

    // The LFO in slot 0 is locked and sweeps the filter's frequency at half depth.
    auto lfo = reverb->getMod (0);
    ASSERT_NE (lfo, nullptr);
    EXPECT_EQ (lfo->getType(), AutoMod::LFO);
    EXPECT_TRUE (lfo->builtIn);
    EXPECT_EQ (reverb->getControlParameter (ReverbProcessor::filterFreqIndex)->getParam()->getModScalar (0), 0.5f);
    // Both processors must hold the same parameter object, not two that are kept equal. A change
    // made through the reverb is then a change of the filter's frequency with no copying between
    // them.
    EXPECT_EQ (reverb->getControlParameter (ReverbProcessor::filterFreqIndex)->getParam(),
               reverb->getFilter().getControlParameter (AutoFilterProcessor::freqIndex)->getParam());
}

TEST (Reverb, SettingsRunFullyWetAndFollowTheParameters)
{
    auto reverb = makeReverb();
    // The settings are read only after a block has been rendered, here and after each change
    // below, so that the processing has had its chance to pass the parameters on.
    effecttest::render (*reverb, spacetest::silence (512), 512);

    // From the start the reverb runs with what the parameters show, fully wet.
    EXPECT_FLOAT_EQ (reverb->getReverbSettings().wetLevel, 1.0f);
    EXPECT_FLOAT_EQ (reverb->getReverbSettings().dryLevel, 0.0f);
    EXPECT_FLOAT_EQ (reverb->getReverbSettings().width, 0.5f);

    // setValueNotifyingHost takes a position from 0 to 1, so 1.0 is the top of each range whatever
    // its units are.
    for (auto index : { ReverbProcessor::sizeIndex, ReverbProcessor::dampingIndex, ReverbProcessor::widthIndex })
        reverb->getControlParameter (index)->setValueNotifyingHost (1.0f);
    reverb->getControlParameter (ReverbProcessor::freezeIndex)->setValueNotifyingHost (1.0f);
    effecttest::render (*reverb, spacetest::silence (512), 512);

    const auto& s = reverb->getReverbSettings();
    EXPECT_FLOAT_EQ (s.roomSize, 1.0f);
    EXPECT_FLOAT_EQ (s.damping, 1.0f);
    EXPECT_FLOAT_EQ (s.width, 1.0f);
    EXPECT_FLOAT_EQ (s.freezeMode, 1.0f);

    // Going back down matters above all for the freeze, which must let go again and not stay
    // latched once it has been on.
    for (auto index : { ReverbProcessor::sizeIndex, ReverbProcessor::dampingIndex, ReverbProcessor::widthIndex, ReverbProcessor::freezeIndex })
        reverb->getControlParameter (index)->setValueNotifyingHost (0.0f);
    effecttest::render (*reverb, spacetest::silence (512), 512);
    EXPECT_FLOAT_EQ (reverb->getReverbSettings().roomSize, 0.0f);
    EXPECT_FLOAT_EQ (reverb->getReverbSettings().freezeMode, 0.0f);
}

TEST (Reverb, MixZeroGivesTheInputBack)
{
    auto reverb = makeReverb();
    reverb->getControlParameter (ReverbProcessor::mixIndex)->setParamValue (0.0f);

    // Noise is used because it differs from sample to sample, so even a delay of a single sample
    // would show. The comparison is exact, without a tolerance: any trace of reverb or a gain
    // slightly off 1 fails.
    const auto input = spacetest::noise (48000);
    const auto out = effecttest::render (*reverb, input, spacetest::blockSize);

    // Past the processor's stages' fade-in after preparation.
    for (int c = 0; c < 2; ++c)
        for (int i = 9600; i < input.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (c, i), input.getSample (c, i)) << c << " " << i;
}

TEST (Reverb, PreDelayIsMillisecondsAtTheDeviceRate)
{
    // The same click through two reverbs, one with no pre-delay and one with 100 ms: the
    // second's reverb is the first's, 4800 samples later at a 48 kHz device rate.
    juce::AudioBuffer<float> wet[2];
    const float preDelays[] { 0.0f, 100.0f };

    for (int k = 0; k < 2; ++k)
    {
        // A new reverb for each run, so that no tail of the first click can sound into the second.
        auto reverb = makeReverb();
        reverb->getControlParameter (ReverbProcessor::preDelayIndex)->setParamValue (preDelays[k]);
        // Runs the fade-in after preparation out on silence, the same 9600 samples the test above
        // skips, so that it cannot shape the click.
        effecttest::render (*reverb, spacetest::silence (9600), spacetest::blockSize);

        const auto input = spacetest::click (24000, 100, 0.5f);
        wet[k] = effecttest::render (*reverb, input, spacetest::blockSize);
        // Adding the input at a gain of -1 takes the dry click off and leaves what the reverb
        // added. The dry part is not delayed, so left in it would break both comparisons below.
        for (int c = 0; c < 2; ++c)
            wet[k].addFrom (c, 0, input, c, 0, input.getNumSamples(), -1.0f);
    }

    // Two silent buffers would match at any shift, so there has to be some reverb before the
    // comparison means anything.
    ASSERT_GT (effecttest::peakOf (wet[0]), 0.001f);
    // 100 ms at 48000 samples a second are 0.1 * 48000 = 4800 samples. Sample 500 of the first
    // run, for example, is compared with sample 5300 of the second.
    for (int i = 0; i + 4800 < 24000; ++i)
        ASSERT_NEAR (wet[1].getSample (0, i + 4800), wet[0].getSample (0, i), 1.0e-5f) << i;
    // Before the delay has passed nothing may come out, and the zero is exact: the input must have
    // cancelled completely.
    for (int i = 0; i < 4800; ++i)
        ASSERT_EQ (wet[1].getSample (0, i), 0.0f) << i;
}

TEST (Reverb, TheSceneKeepsTheFilterAndTheStatesOwnKeys)
{
    auto reverb = makeReverb();
    // One change in the filter and one in the reverb itself, so that the restored copy shows
    // whether both parts of the state came back.
    reverb->getFilter().setFilterType (2);
    reverb->getControlParameter (ReverbProcessor::sizeIndex)->setValueNotifyingHost (0.8f);

    juce::MemoryBlock state;
    reverb->getStateInformation (state);
    const auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());
    ASSERT_TRUE (tree.isValid());
    EXPECT_TRUE (tree.getChildWithName ("AutoFilter").isValid());
    EXPECT_TRUE (tree.hasProperty ("numOfMods")) << "the filter's save must not wipe the reverb's own keys";

    auto restored = makeReverb();
    restored->setStateInformation (state.getData(), (int) state.getSize());
    // Loading may still be going on when setStateInformation returns. The reverb and its filter
    // are waited for separately, since the checks below read from both.
    ASSERT_TRUE (lumenara::test::waitUntilLoaded (*restored));
    ASSERT_TRUE (lumenara::test::waitUntilLoaded (restored->getFilter()));
    EXPECT_EQ (restored->getFilter().getFilterBand().filterType, 2);
    EXPECT_NEAR (restored->getControlParameter (ReverbProcessor::sizeIndex)->getValue(), 0.8f, 1.0e-5f);
    // Loading must leave the locked LFO in its slot and the reverb's "LFO F" bound to that LFO's
    // own frequency. If loading put another modulator there without binding it again, the knob
    // would drive one that no longer sounds.
    EXPECT_TRUE (restored->getMod (0)->builtIn);
    EXPECT_EQ (restored->getControlParameter (ReverbProcessor::lfoFreqIndex)->getParam(),
               dynamic_cast<WaveGenMod*> (restored->getMod (0).get())->freqParam.getParam());
}

} // namespace reverbTest

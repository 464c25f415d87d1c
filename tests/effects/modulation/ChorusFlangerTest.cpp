// The chorus and the flanger, the two effects on the swept delay-line read: their parameters
// as scenes know them, the read's exact trail, the wrap of the line, the flanger's echo and
// its stereo spread.

#include "SpaceTestSupport.h"

#include "effects/modulation/ChorusProcessor.h"
#include "effects/modulation/FlangerProcessor.h"
#include "framework/InternalPluginType.h"

namespace chorusFlangerTest
{
namespace
{
    // Builds an effect that is ready to render at once. The transport is set before the plugin
    // exists, so values counted in measures meet a known tempo from the start, and the LFO's waves
    // are waited for, so no test runs on an unfinished table. Effect has to be the class that type
    // creates, because the cast result is dereferenced straight away.
    template <typename Effect>
    std::unique_ptr<Effect> makeSettled (int type)
    {
        spacetest::setTransport (120.0, 4, 0.0, false);
        std::unique_ptr<Effect> effect (dynamic_cast<Effect*> (InternalPlugin::CreatePluginInstance (type).release()));
        spacetest::prepare (*effect);
        EXPECT_TRUE (spacetest::wavesReady (effect->getLFO()));
        return effect;
    }
}

TEST (Chorus, ParametersAndTheirScene)
{
    auto chorus = makeSettled<ChorusProcessor> (CHORUS_TYPE);

    // The id is the key a scene stores and can differ from the shown name: "Depth" is kept under
    // "Amp". Renaming an id would cut existing scenes off from their value.
    const struct { const char* name; const char* id; float value; const char* units; } expected[] = {
        { "Mix", "Mix", 100.0f, "%" }, { "Freq", "Freq", 0.25f, "meas" }, { "Delay", "Delay", 25.0f, "ms" },
        { "Depth", "Amp", 50.0f, "%" }, { "Stereo", "Stereo", 0.0f, "" },
    };
    // An assertion, not an expectation, because the loop below indexes both the parameters and the
    // table up to this count.
    ASSERT_EQ (chorus->getNumParams(), 5);
    for (int i = 0; i < 5; ++i)
    {
        auto* p = chorus->getControlParameter (i);
        EXPECT_EQ (p->getName(), expected[i].name);
        EXPECT_EQ (p->getId().toString(), expected[i].id);
        EXPECT_NEAR (p->getParamValue(), expected[i].value, 1.0e-4f) << expected[i].name;
        EXPECT_EQ (p->getUnits(), expected[i].units) << expected[i].name;
    }

    // "Stereo" only sets the LFO's stereo flag.
    EXPECT_TRUE (chorus->getLFO().getGenerator().stereo.load());
    // "Stereo" already reads 0 while the generator's flag is still true, so the step to 1 first
    // makes the return to 0 an actual change of value.
    chorus->getControlParameter (ChorusProcessor::stereoIndex)->setValueNotifyingHost (1.0f);
    chorus->getControlParameter (ChorusProcessor::stereoIndex)->setValueNotifyingHost (0.0f);
    EXPECT_FALSE (chorus->getLFO().getGenerator().stereo.load());

    // The LFO's wave travels in the scene; "Depth" comes back in percent whatever it held.
    chorus->getLFO().getGenerator().waveType = WaveGenerator::triangle;
    juce::ValueTree scene ("Chorus");
    chorus->saveScene (scene);
    EXPECT_TRUE (scene.getChildWithName ("WaveGenProcessor").isValid());

    auto other = makeSettled<ChorusProcessor> (CHORUS_TYPE);
    // Puts another unit and range on the depth before loading. A fresh chorus already shows
    // percent, so without this the checks on units and range would pass even if loadScene restored
    // neither.
    other->getControlParameter (ChorusProcessor::depthIndex)->setUnits ("dB");
    other->getControlParameter (ChorusProcessor::depthIndex)->setMaxRange (-80.0f, 6.0f);
    other->loadScene (scene);
    EXPECT_EQ (other->getLFO().getGenerator().waveType.load(), (int) WaveGenerator::triangle);
    EXPECT_EQ (other->getControlParameter (ChorusProcessor::depthIndex)->getUnits(), "%");
    EXPECT_EQ (other->getControlParameter (ChorusProcessor::depthIndex)->getMaxRange().end, 100.0f);
}

TEST (Chorus, ZeroDepthTrailsByOneSampleAtPointSeven)
{
    auto chorus = makeSettled<ChorusProcessor> (CHORUS_TYPE);
    chorus->getControlParameter (ChorusProcessor::depthIndex)->setParamValue (0.0f);

    // Across more than the one-second line, so the read wraps with the write.
    const auto input = spacetest::noise (3 * 48000);
    // At zero depth and full mix the output is the sum of the current and the previous input
    // sample, each at 0.7: an input of 0.5 followed by 0.2 gives 0.14 + 0.35 = 0.49. The formula
    // has to hold unchanged where the line wraps.
    const auto out = effecttest::render (*chorus, input, 480);

    for (int c = 0; c < 2; ++c)
        for (int i = 9600; i < input.getNumSamples(); ++i)   // past the stages' fade-in
            ASSERT_NEAR (out.getSample (c, i), 0.7f * input.getSample (c, i) + 0.7f * input.getSample (c, i - 1), 1.0e-6f)
                << c << " " << i;
}

TEST (Chorus, TheSweepStaysContinuousWhereTheLineWraps)
{
    auto chorus = makeSettled<ChorusProcessor> (CHORUS_TYPE);

    for (int block = 0; block < 300; ++block)   // three seconds: three wraps of the line
    {
        // Each block gets its own noise seed, and the depth stays at its default of 50 %, so the
        // read position is really sweeping when it crosses the end of the line.
        effecttest::render (*chorus, spacetest::noise (480, block), 480);
        // Asked after every block rather than once at the end, so a failure stops at the first
        // block with a jump and prints its number.
        ASSERT_TRUE (chorus->getDelayLine().getJumps().isEmpty()) << block;
    }
}

TEST (Chorus, SwitchedOffItLeavesTheBlockAndItsPositionsAlone)
{
    auto chorus = makeSettled<ChorusProcessor> (CHORUS_TYPE);
    // Ten blocks fill part of the line and move its positions away from the start. A reset, a
    // further advance or delayed sound leaking into the output would then show in the checks
    // below.
    effecttest::render (*chorus, spacetest::noise (4800), 480);
    chorus->enabledParam.setParamValue (0.0f);

    const auto write = chorus->getDelayLine().getWritePosition();
    const auto read = chorus->getDelayLine().getReadPosition();
    auto block = spacetest::noise (480, 3);
    juce::MidiBuffer midi;
    // Called directly, so the test covers how this method itself treats the switched-off state.
    chorus->processBlock_internal (block, midi);

    // The same length and seed give the same noise again, which allows an exact comparison with
    // the block that was processed in place.
    const auto original = spacetest::noise (480, 3);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 480; ++i)
            ASSERT_EQ (block.getSample (c, i), original.getSample (c, i));
    EXPECT_EQ (chorus->getDelayLine().getWritePosition(), write);
    EXPECT_EQ (chorus->getDelayLine().getReadPosition(), read);
}

TEST (Flanger, ParametersAndAnLfoAtFullScale)
{
    auto flanger = makeSettled<FlangerProcessor> (FLANGER_TYPE);

    const struct { const char* name; const char* id; float value; const char* units; } expected[] = {
        { "Mix", "Mix", 100.0f, "%" }, { "Depth", "Amp", 8.0f, "ms" }, { "Feedback", "Feedback", 5.0f, "%" },
        { "Freq", "Freq", 0.199f, "Hz" }, { "Warp", "Warp", 0.0f, "%" }, { "Phase", "Phase", 0.0f, "\xc2\xb0" },
        { "Tone", "Tone", 0.0f, "" }, { "Spread", "Spread", 150.0f, "%" },
    };
    ASSERT_EQ (flanger->getNumParams(), 8);
    for (int i = 0; i < 8; ++i)
    {
        auto* p = flanger->getControlParameter (i);
        EXPECT_EQ (p->getName(), expected[i].name);
        EXPECT_EQ (p->getId().toString(), expected[i].id);
        EXPECT_NEAR (p->getParamValue(), expected[i].value, 1.0e-3f) << expected[i].name;
        // The degree sign is two bytes in UTF-8, so the expected text has to be decoded before the
        // comparison.
        EXPECT_EQ (p->getUnits(), juce::String::fromUTF8 (expected[i].units)) << expected[i].name;
    }

    auto& lfo = flanger->getLFO();
    // The LFO's own amplitude stays at 1 while "Depth" reads 8 ms, so the depth in milliseconds is
    // not held in the LFO, although its scene key is "Amp".
    EXPECT_EQ (lfo.amp().getParamValue(), 1.0f);
    EXPECT_TRUE (lfo.getGenerator().stereo.load());
    EXPECT_FALSE (lfo.getGenerator().bandLimited.load());
}

TEST (Flanger, TheCopyComesAbout2000SamplesLateAndZeroSpreadMakesItMono)
{
    auto flanger = makeSettled<FlangerProcessor> (FLANGER_TYPE);
    // 0.025 ms is 1.2 samples at 48 kHz, so the sweep can hardly move the copy and its delay can
    // be checked to within two samples. Feedback at zero keeps further repeats out of the output.
    flanger->getControlParameter (FlangerProcessor::depthIndex)->setParamValue (0.025f);
    flanger->getControlParameter (FlangerProcessor::feedbackIndex)->setParamValue (0.0f);
    flanger->getControlParameter (FlangerProcessor::spreadIndex)->setParamValue (0.0f);
    // Silence first, so the changed parameters have time to settle before the click arrives.
    effecttest::render (*flanger, spacetest::silence (9600), 480);

    // Different left and right, so a mono copy shows: out_L - out_R is the dry difference alone.
    auto input = spacetest::click (9600, 100);
    input.setSample (1, 100, 0.25f);
    const auto out = effecttest::render (*flanger, input, 480);

    // The search starts at 200 to pass over the dry click at 100, which would otherwise compete
    // with the copy for the highest peak.
    const auto copyAt = spacetest::peakIndex (out, 0, 200);
    EXPECT_NEAR (copyAt, 100 + 2000, 2);

    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_NEAR (out.getSample (0, i) - out.getSample (1, i), 0.5f * (input.getSample (0, i) - input.getSample (1, i)), 1.0e-6f) << i;
}

TEST (Flanger, TheEchoIsASixteenthOfTheMeasureAndGrowsWithASlowerTempo)
{
    auto flanger = makeSettled<FlangerProcessor> (FLANGER_TYPE);
    // Each tempo is followed by a rendered block before the echo length is read, so that
    // processing has seen the new transport.
    effecttest::render (*flanger, spacetest::silence (480), 480);
    EXPECT_EQ (flanger->getEchoLength(), 96000 / 16);   // one measure at 120 bpm, 48 kHz

    spacetest::setTransport (60.0, 4, 0.0, false);
    effecttest::render (*flanger, spacetest::silence (480), 480);
    EXPECT_EQ (flanger->getEchoLength(), 192000 / 16);

    spacetest::setTransport (140.0, 4, 0.0, false);
    effecttest::render (*flanger, spacetest::silence (480), 480);
    // At 140 bpm a sixteenth of the measure would be about 5143 samples, but the length only grows
    // here and stays at the 12000 reached at 60 bpm.
    EXPECT_EQ (flanger->getEchoLength(), 192000 / 16) << "a faster tempo keeps the longer echo";
}

TEST (Flanger, EveryTenthSampleOfTheCopyReachesTheQueues)
{
    auto flanger = makeSettled<FlangerProcessor> (FLANGER_TYPE);
    juce::MidiBuffer midi;

    auto block = spacetest::noise (7);
    flanger->processBlock (block, midi);
    EXPECT_EQ (flanger->leftQueue->getNumReady(), 1) << "the first sample";

    // The stream's samples 10, 20, ... 100, however the blocks and their segments cut it.
    block = spacetest::noise (100);
    flanger->processBlock (block, midi);
    // The second block covers samples 7 to 106 of the stream, which adds ten picks to the one at
    // sample 0. Nothing drains the queues in between, so the counts accumulate to 11.
    EXPECT_EQ (flanger->leftQueue->getNumReady(), 11);
    EXPECT_EQ (flanger->rightQueue->getNumReady(), 11);
}

} // namespace chorusFlangerTest

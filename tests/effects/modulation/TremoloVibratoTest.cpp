// The tremolo and the vibrato, the two effects that read their embedded LFO directly: their
// parameters as scenes and MIDI maps know them, and what they do to a signal.

#include "SpaceTestSupport.h"

#include "effects/modulation/TremoloProcessor.h"
#include "effects/modulation/VibratoProcessor.h"
#include "framework/InternalPluginType.h"

namespace tremoloVibratoTest
{
namespace
{
    // Name and id are separate because they can differ: the tremolo shows "Depth" for the id
    // "Amp", and both effects show "Skew" for "Warp".
    struct Expected
    {
        const char* name;
        const char* id;
        float value;
        const char* units;
    };

    // The position in the list is the parameter index, so the order of the entries is itself under
    // test. A wrong count ends only this helper; the calling test carries on.
    void expectParameters (InternalPlugin& p, std::initializer_list<Expected> expected)
    {
        ASSERT_EQ (p.getNumParams(), (int) expected.size());
        int i = 0;
        for (const auto& e : expected)
        {
            auto* param = p.getControlParameter (i++);
            EXPECT_EQ (param->getName(), e.name);
            EXPECT_EQ (param->getId().toString(), e.id);
            EXPECT_NEAR (param->getParamValue(), e.value, 1.0e-4f) << e.name;
            EXPECT_EQ (param->getUnits(), e.units) << e.name;
        }
    }

    // Builds the effect through the factory and takes ownership under its concrete type. The type
    // constant must belong to Effect, because the cast pointer is dereferenced at once.
    template <typename Effect>
    std::unique_ptr<Effect> makeSettled (int type)
    {
        std::unique_ptr<Effect> effect (dynamic_cast<Effect*> (InternalPlugin::CreatePluginInstance (type).release()));
        spacetest::prepare (*effect);
        // Waits for the LFO's waves before a test renders anything. A fatal check is not possible
        // in a function that returns a value, so a failure is recorded and the effect is still
        // returned.
        EXPECT_TRUE (spacetest::wavesReady (effect->getLFO()));
        return effect;
    }
}

TEST (Tremolo, ParametersShareTheLfosValues)
{
    // 120 bpm, four beats to the bar, position 0 and the transport stopped. The tempo matters
    // because Freq is in measures.
    spacetest::setTransport (120.0, 4, 0.0, false);
    auto tremolo = makeSettled<TremoloProcessor> (TREMOLO_TYPE);

    expectParameters (*tremolo, { { "Mix", "Mix", 100.0f, "%" },
                                  { "Depth", "Amp", 8.0f, "%" },
                                  { "Freq", "Freq", 0.125f, "meas" },   // 0.1 on the "common" grid
                                  { "Skew", "Warp", 0.0f, "%" } });

    auto& lfo = tremolo->getLFO();
    // Depth and Freq are the LFO's own parameters, not copies, which is why Depth carries the id
    // "Amp". Changing either side changes the other.
    EXPECT_EQ (tremolo->getControlParameter (TremoloProcessor::depthIndex)->getParam(), lfo.amp().getParam());
    EXPECT_EQ (tremolo->getControlParameter (TremoloProcessor::freqIndex)->getParam(), lfo.freq().getParam());
    EXPECT_FALSE (lfo.getGenerator().stereo.load());
    EXPECT_TRUE (lfo.getGenerator().bandLimited.load());
}

// The gain's top stays at 0.5 and its bottom is 0.5 less the depth: 0.5 - 0.08 = 0.42 and 0.5 - 1
// = -0.5, where the signal's sign flips.
TEST (Tremolo, GainMovesBetweenHalfAndHalfLessDepth)
{
    spacetest::setTransport (120.0, 4, 0.0, false);

    // Depth 0 halves the input exactly once the LFO's amplitude has come down; the default 8 %
    // keeps the gain between 0.42 and 0.5; full depth swings it from -0.5 to 0.5.
    const struct { float depth, lowest, highest; } cases[] = { { 0.0f, 0.5f, 0.5f }, { 8.0f, 0.42f, 0.5f }, { 100.0f, -0.5f, 0.5f } };

    for (const auto& c : cases)
    {
        auto tremolo = makeSettled<TremoloProcessor> (TREMOLO_TYPE);
        tremolo->getControlParameter (TremoloProcessor::depthIndex)->setParamValue (c.depth);
        // A measure lasts two seconds here, so a quarter of one is a 0.5 second cycle.
        tremolo->getControlParameter (TremoloProcessor::freqIndex)->setParamValue (0.25f);   // 2 Hz at 120 bpm

        // Renders silence and drops the output, so that the LFO's amplitude has finished moving to
        // the new depth. The 9600 samples are four times the 2400 that its ramp takes at 48 kHz.
        effecttest::render (*tremolo, effecttest::tones ({ 0.0 }, 0.0, 9600, spacetest::rate), spacetest::blockSize);

        // With a constant input of 1 the output samples are the gain itself, so their extremes can
        // be compared directly with the table.
        const auto ones = lumenara::test::constantBuffer (2, 48000, 1.0f);
        const auto out = effecttest::render (*tremolo, ones, spacetest::blockSize);

        // Both start outside the possible gains, so the first sample replaces them.
        float lo = 10.0f, hi = -10.0f;
        for (int c2 = 0; c2 < 2; ++c2)
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                lo = juce::jmin (lo, out.getSample (c2, i));
                hi = juce::jmax (hi, out.getSample (c2, i));
            }

        // Without modulation the gain must be exactly one half. Otherwise a small tolerance allows
        // for a peak that falls between samples.
        if (c.depth == 0.0f)
        {
            EXPECT_EQ (lo, 0.5f);
            EXPECT_EQ (hi, 0.5f);
        }
        else
        {
            EXPECT_NEAR (lo, c.lowest, 2.0e-3f) << c.depth;
            EXPECT_NEAR (hi, c.highest, 2.0e-3f) << c.depth;
        }
    }
}

TEST (Vibrato, ParametersAndAnLfoHeldAtFullScale)
{
    spacetest::setTransport (120.0, 4, 0.0, false);
    auto vibrato = makeSettled<VibratoProcessor> (VIBRATO_TYPE);

    expectParameters (*vibrato, { { "Mix", "Mix", 100.0f, "%" },
                                  { "Delay", "Delay", 25.0f, "ms" },
                                  { "Depth", "Depth", 50.0f, "%" },
                                  { "Freq", "Freq", 0.25f, "meas" },
                                  { "Skew", "Warp", 0.0f, "%" } });

    auto& lfo = vibrato->getLFO();
    // Vibrato has no parameter for the LFO's amplitude in its list and keeps it at a plain 1,
    // where an LFO standing alone starts at 100 with "%" as units.
    EXPECT_EQ (lfo.amp().getParamValue(), 1.0f);
    EXPECT_EQ (lfo.amp().getUnits(), "");
    EXPECT_FALSE (lfo.getGenerator().stereo.load());
    EXPECT_FALSE (lfo.getGenerator().bandLimited.load());

    // A scene whose LFO amplitude came in decibels is held at full scale in plain units again.
    juce::ValueTree scene ("Vibrato");
    // The scene is saved before the units change, so loading it is what has to bring back plain
    // units and the value 1.
    vibrato->saveScene (scene);
    lfo.amp().setUnits ("dB");
    vibrato->loadScene (scene);
    EXPECT_EQ (lfo.amp().getUnits(), "");
    EXPECT_EQ (lfo.amp().getParamValue(), 1.0f);
}

TEST (Vibrato, ZeroDepthPassesTheInputAndFullDepthSweepsTwiceTheDelay)
{
    spacetest::setTransport (120.0, 4, 0.0, false);
    auto vibrato = makeSettled<VibratoProcessor> (VIBRATO_TYPE);
    vibrato->getControlParameter (VibratoProcessor::depthIndex)->setParamValue (0.0f);

    // Past the fade-ins after preparation (the read's and the processor's stages'), every
    // sample comes out as it went in.
    const auto input = spacetest::noise (48000);
    const auto out = effecttest::render (*vibrato, input, 480);
    // The comparison is exact and at the same index: at zero depth the 25 ms Delay setting adds no
    // delay of its own.
    for (int c = 0; c < 2; ++c)
        for (int i = 9600; i < input.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (c, i), input.getSample (c, i)) << c << " " << i;

    // Delay 40 ms and Depth 100 % at 48 kHz: the depth is 1920 samples, the sweep 0 to 3840.
    vibrato->getControlParameter (VibratoProcessor::delayIndex)->setParamValue (40.0f);
    vibrato->getControlParameter (VibratoProcessor::depthIndex)->setParamValue (100.0f);
    // The new delay and depth take effect while rendering, so two blocks of silence go through
    // before the depth is read: 0.040 * 48000 = 1920.
    effecttest::render (*vibrato, spacetest::silence (1024), 512);
    EXPECT_FLOAT_EQ (vibrato->getDelayLine().getPreviousDepth(), 1920.0f);

    float longest = 0.0f;
    // The distance is looked at once per 480 samples, 200 times, or 96000 samples in all. At 2 Hz
    // a cycle is 24000 samples, so four cycles pass with 50 looks in each; the tolerance of 40
    // samples covers a peak between two looks.
    for (int block = 0; block < 200; ++block)
    {
        effecttest::render (*vibrato, spacetest::silence (480), 480);
        const auto& line = vibrato->getDelayLine();
        // The line is circular. Once the write position has wrapped and the read position has not,
        // the difference is negative and one line length corrects it: in a line of 10000, writing
        // at 100 and reading at 9000 gives -8900, hence 1100 samples behind.
        auto behind = line.getWritePosition() - line.getReadPosition();
        if (behind < 0.0f)
            behind += (float) line.getLength();
        longest = juce::jmax (longest, behind);
    }
    EXPECT_NEAR (longest, 3840.0f, 40.0f);
}

TEST (Vibrato, SwitchedOffItLeavesTheBlockAndItsLineAlone)
{
    spacetest::setTransport (120.0, 4, 0.0, false);
    auto vibrato = makeSettled<VibratoProcessor> (VIBRATO_TYPE);
    // Puts signal into the line first, so a bypass that still read from it would show up in the
    // block.
    effecttest::render (*vibrato, spacetest::noise (4800), 480);

    vibrato->enabledParam.setParamValue (0.0f);
    const auto writeAt = vibrato->getDelayLine().getWritePosition();

    auto block = spacetest::noise (480, 7);
    // The same length and seed give the same noise as the block, which serves as the reference
    // after the block is processed in place.
    const auto original = spacetest::noise (480, 7);
    juce::MidiBuffer midi;
    vibrato->processBlock_internal (block, midi);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 480; ++i)
            ASSERT_EQ (block.getSample (c, i), original.getSample (c, i));
    // An unmoved write position shows that the bypassed block was not fed into the line.
    EXPECT_EQ (vibrato->getDelayLine().getWritePosition(), writeAt);
}

} // namespace tremoloVibratoTest

/*
 * Checks a step sequencer whose cycle is a table of 128 slots: keys sit at the start of each step,
 * and the slots between them are filled from the shape, skew, target and amount parameters. The
 * tests write keys singly or as strokes, then read the table directly or run blocks to see the
 * cycle played. Further tests cover saving and loading the table, and recording a parameter
 * gesture into a new sequencer.
 */
#include "ModTestSupport.h"

#include "framework/FrameworkTestProcessors.h"
#include "modulation/SeqMod.h"

#include <limits>

namespace seqModTest
{
using namespace lumenara::test;

namespace
{
    class SeqModTest : public ModulatorTest
    {
    protected:
        /** Writes single keys (not a stroke) at the given slots. */
        void setKeys (std::initializer_list<std::pair<int, float>> keys)
        {
            for (auto [slot, value] : keys)
                seq->setAutomationData ((float) slot / 128.0f, value);
        }

        float slot (int index) const { return seq->getTable()[(size_t) index]; }

        juce::ReferenceCountedObjectPtr<SeqMod> seq { new SeqMod() };
        AutoMod::ModState::Ptr state { new AutoMod::ModState() };
    };
}

TEST_F (SeqModTest, KeysSitAtTheStartOfEachStep)
{
    // Sixteen steps are 8 slots wide, and 0.03 is less than a step's 0.0625, so a position inside
    // a step finds the key at its start.
    for (int j = 0; j < 16; ++j)
        EXPECT_EQ (seq->getKeyIndexForPerc ((float) j / 16.0f + 0.03f), 8 * j) << j;

    seq->stepsParam.setParamValue (12.0f);
    // These are j * 128 / 12 rounded down: step 2 begins at 21.33, giving slot 21, and step 5 at
    // 53.33, giving 53.
    const int twelve[] = { 0, 10, 21, 32, 42, 53, 64, 74, 85, 96, 106, 117 };
    for (int j = 0; j < 12; ++j)
        EXPECT_EQ (seq->getKeyIndexForPerc ((float) j / 12.0f), twelve[j]) << j;

    // A position a rounding step short of a step's start belongs to that step.
    EXPECT_EQ (seq->getKeyIndexForPerc (0.5f - 1.0e-6f), 64);
}

TEST_F (SeqModTest, SlotsBetweenKeysFollowShapeTargetAndAmount)
{
    setKeys ({ { 0, 1.0f }, { 8, -1.0f } });
    EXPECT_NEAR (slot (4), 0.0f, 1e-6);   // linear towards the next key
    EXPECT_EQ (slot (0), 1.0f);           // keys are never refilled
    EXPECT_NEAR (slot (124), 0.5f, 1e-6); // the last step runs towards key 0 (the cycle wraps)

    // Slot 4 is halfway through a step that starts at 1, so it shows the mean of 1 and the target.
    // Half the amount towards the next key, -1, ends at 0 and gives 0.5; the minimum, -1, gives 0.
    struct Case { const char* what; float dest; float amount; float expected; };
    const Case cases[] = { { "zero", 5.0f, 100.0f, 0.5f },
                           { "half way to the next key", 1.0f, 50.0f, 0.5f },
                           { "max", 3.0f, 100.0f, 1.0f },
                           { "min", 4.0f, 100.0f, 0.0f } };

    for (const auto& c : cases)
    {
        seq->destParam.setParamValue (c.dest);
        seq->amtParam.setParamValue (c.amount);
        // Refills the slots between keys from the parameters just set; the keys themselves stay as
        // written.
        seq->rebuildAutomation();
        EXPECT_NEAR (slot (4), c.expected, 1e-6) << c.what;
    }

    seq->destParam.setParamValue (1.0f);
    seq->amtParam.setParamValue (100.0f);
    seq->skewParam.setParamValue (25.0f);  // linear slope 1.5 times the step's difference
    seq->rebuildAutomation();
    // Halfway along, the value is 1 + 0.5 * 1.5 * (-2) = -0.5.
    EXPECT_NEAR (slot (4), -0.5f, 1e-6);
}

TEST_F (SeqModTest, RangeSwitchMapsTheTable)
{
    seq->clearAutomation (-1.0f);
    EXPECT_EQ (run (*seq, *state, 4).back(), -1.0f);
    seq->rangeParam.setParamValue (0.0f);
    // With the switch at 0 the signed range -1 to 1 is mapped onto 0 to 1, so -1 comes out as 0
    // while 1 stays 1.
    EXPECT_EQ (run (*seq, *state, 4).back(), 0.0f);

    seq->clearAutomation (1.0f);
    EXPECT_EQ (run (*seq, *state, 4).back(), 1.0f);
}

TEST_F (SeqModTest, CycleFollowsSongPositionOrCountsSamples)
{
    seq->syncParam.setParamValue (1.0f);
    setTransport (120.0, 6.0);
    // Quarter note 6 in 4/4 is 1.5 measures: half way through a cycle of one measure, three
    // quarters through one of two.
    EXPECT_NEAR (seq->getCurrentPercentage (state), 0.5f, 1e-6);
    seq->lenParam.setParamValue (2.0f);
    EXPECT_NEAR (seq->getCurrentPercentage (state), 0.75f, 1e-6);

    seq->syncParam.setParamValue (0.0f);
    seq->lenParam.setParamValue (1.0f);
    setRate (48000.0);
    setTransport (120.0, 0.0);

    seq->clearAutomation (0.0f);
    setKeys ({ { 0, 1.0f } });  // a rising and falling ramp, 1 only at the cycle's start
    std::vector<float> cycle;
    // One measure at 120 bpm lasts 2 seconds, or 96000 samples, so 200 blocks of 960 make two
    // cycles. The transport stays at 0 throughout, so only the counted samples can move the phase.
    for (int block = 0; block < 200; ++block)
    {
        const auto out = run (*seq, *state, 960);
        cycle.insert (cycle.end(), out.begin(), out.end());
    }

    EXPECT_EQ (cycle[0], 1.0f);
    EXPECT_EQ (cycle[96000], 1.0f);
    EXPECT_LT (cycle[95999], 1.0f);
    EXPECT_LT (cycle[48000], 0.1f);
    EXPECT_NEAR (state->phaseTime, 0.0f, 1e-6);  // two whole cycles ran

    setTransport (0.0, 0.0);  // a stopped tempo holds a free-running cycle at its start
    EXPECT_EQ (seq->getCurrentPercentage (state), 0.0f);
}

TEST_F (SeqModTest, StrokesFillTheKeysPassedOver)
{
    struct Case
    {
        const char* what;
        int from, to;
        std::vector<std::pair<int, float>> expected;  // key slot, fraction of the way
    };

    // Going forward, a key takes the value at the last slot of its step: key 8 of a stroke from 0
    // to 32 gets 15/32. Going backward it takes the value at the step's first slot, so key 24 gets
    // 8/32. A jump from 112 to 16 counts as 32 slots forward through the end, while 0 to 96
    // remains a long forward stroke and is not shortened to 32 slots backward.
    const Case cases[] = {
        { "forward", 0, 32, { { 8, 15.0f / 32 }, { 16, 23.0f / 32 }, { 24, 31.0f / 32 } } },
        { "backward", 32, 0, { { 24, 8.0f / 32 }, { 16, 16.0f / 32 }, { 8, 24.0f / 32 } } },
        { "long forward", 0, 96, { { 8, 15.0f / 96 }, { 48, 55.0f / 96 }, { 88, 95.0f / 96 } } },
        { "forward through the end", 112, 16, { { 120, 15.0f / 32 }, { 0, 23.0f / 32 }, { 8, 31.0f / 32 } } },
    };

    for (const auto& c : cases)
    {
        seq->clearAutomation (0.0f);
        seq->setGesturing (true);
        setKeys ({ { c.from, 0.0f }, { c.to, 1.0f } });
        seq->setGesturing (false);

        for (auto [key, fraction] : c.expected)
            EXPECT_NEAR (slot (key), fraction, 1e-5) << c.what << ", key " << key;
    }

    // A long forward stroke leaves the keys behind its start alone.
    seq->clearAutomation (0.0f);
    seq->setGesturing (true);
    setKeys ({ { 16, 0.0f }, { 112, 1.0f } });
    seq->setGesturing (false);
    // Keys 8 and 120 lie on the shorter way round from 16 to 112, so they would change if the
    // stroke took it.
    EXPECT_EQ (slot (8), 0.0f);
    EXPECT_EQ (slot (120), 0.0f);
    EXPECT_GT (slot (104), 0.9f);

    // Outside a stroke a write sets its own key only.
    seq->clearAutomation (0.0f);
    setKeys ({ { 0, 0.0f }, { 32, 1.0f } });
    // As a stroke, the same two writes would have left 23/32 here.
    EXPECT_EQ (slot (16), 0.0f);
}

TEST_F (SeqModTest, SceneKeepsTheTable)
{
    seq->stepsParam.setParamValue (8.0f);
    setKeys ({ { 0, 0.25f }, { 16, -0.5f } });

    juce::ValueTree scene ("mod0");
    seq->saveScene (scene);
    for (auto* key : { "Steps", "Shape", "Skew", "Dest", "Amt", "Len", "Range", "Sync" })
        EXPECT_TRUE (scene.getChildWithName (key).isValid()) << key;
    const auto* saved = scene["autoData"].getArray();
    ASSERT_NE (saved, nullptr);
    ASSERT_EQ (saved->size(), 128);
    EXPECT_TRUE (saved->getReference (16).isDouble());

    SeqMod copy;
    copy.loadScene (scene);
    EXPECT_EQ (copy.stepsParam.getParamValue(), 8.0f);
    EXPECT_EQ (copy.getTable(), seq->getTable());

    // Longer arrays fill the table and the rest is ignored; hostile values are tamed.
    juce::Array<juce::var> longer;
    // With 8 steps the keys are 16 slots apart, so both odd values land on keys: NaN becomes 0 and
    // 7 is limited to 1.
    for (int i = 0; i < 200; ++i)
        longer.add (i == 16 ? std::numeric_limits<double>::quiet_NaN() : (i == 32 ? 7.0 : 0.5));
    scene.setProperty ("autoData", longer, nullptr);
    copy.loadScene (scene);
    EXPECT_EQ (copy.getTable()[0], 0.5f);
    EXPECT_EQ (copy.getTable()[127], 0.5f);
    EXPECT_EQ (copy.getTable()[16], 0.0f);  // keys, so the refill between keys leaves them
    EXPECT_EQ (copy.getTable()[32], 1.0f);

    scene.removeProperty ("autoData", nullptr);
    // The copy still holds the values loaded before, so zeros here show that a scene without a
    // table clears the old one.
    copy.loadScene (scene);
    for (auto v : copy.getTable())
        ASSERT_EQ (v, 0.0f);
}

TEST (SeqModRecording, GesturesAreRecordedAndTheParameterReturns)
{
    ScaleProcessor p;
    p.setAsMasterProcessor (true);
    p.prepareToPlay (48000.0, 480);
    ASSERT_TRUE (waitUntilLoaded (p));
    p.recordLength.setParamValue (2.0f);
    p.setRecordMods (true);

    auto* amount = p.getControlParameter (0);
    amount->setParamValue (2.0f);
    const auto base = amount->getValue();

    amount->startGesture();
    amount->setParamValue (7.0f);
    pumpMessages (10);

    auto seq = dynamic_cast<SeqMod*> (p.getMod (0).get());
    ASSERT_NE (seq, nullptr);
    EXPECT_TRUE (seq->isRecording.load());
    EXPECT_EQ (seq->lenParam.getParamValue(), 2.0f);
    // Full depth lets the table hold plain normalised offsets from the value the parameter had
    // before the gesture.
    EXPECT_EQ (amount->getParam()->readModScalar (0), 1.0f);

    runBlocks (p, 10, 480);
    EXPECT_TRUE (amount->getParam()->isBeingRecorded());
    EXPECT_NEAR (seq->getTable()[0], 0.5f, 1e-5);  // 7 of 10 over 2 of 10, normalised

    amount->endGesture();
    // The parameter's return and the end of recording are checked after one more block has run.
    runBlocks (p, 1, 480);
    EXPECT_FLOAT_EQ (amount->getValue(), base);
    EXPECT_FALSE (amount->getParam()->isBeingRecorded());

    // A second gesture on the same parameter records into the same modulator.
    amount->startGesture();
    amount->endGesture();
    EXPECT_EQ (p.getMod (0).get(), seq);
    EXPECT_EQ (p.getNumMods(), 1);
}

} // namespace seqModTest

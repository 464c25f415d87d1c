#include "ModTestSupport.h"

#include "modulation/MidiMod.h"

#include <cstring>
#include <functional>

namespace midiModTest
{
using namespace lumenara::test;

namespace
{
    class MidiModTest : public ModulatorTest
    {
    protected:
        juce::ReferenceCountedObjectPtr<MidiMod> mod { new MidiMod() };
        AutoMod::ModState::Ptr state { new AutoMod::ModState() };
    };
}

TEST_F (MidiModTest, PassesTheSourceThroughItsResponseCurve)
{
    auto out = run (*mod, *state, 512, 0.75f);
    out = run (*mod, *state, 256, 0.75f);
    ASSERT_EQ (out.size(), 256u);
    for (auto v : out)
        ASSERT_EQ (v, 0.75f);

    // A softer response: half the velocity.
    {
        const juce::ScopedLock sl (mod->curve.getLock());
        mod->curve.nodes.getLast()->y = 0.5f;
    }
    mod->curve.refreshCurve (0.0f, 1.0f);
    EXPECT_NEAR (run (*mod, *state, 16, 0.75f).back(), 0.375f, 1e-6);
}

TEST_F (MidiModTest, AnOwnerOfTheLastOutputOnlyGetsTheLastValue)
{
    state->lastOutputOnly = true;
    const auto out = run (*mod, *state, 64, 0.75f);
    ASSERT_EQ (out.size(), 64u);
    EXPECT_EQ (out.back(), 0.75f);
    EXPECT_EQ (state->getLastOutput(), 0.75f);

    // An empty block writes nothing and reads as no output.
    EXPECT_TRUE (run (*mod, *state, 0, 0.5f).empty());
}

TEST_F (MidiModTest, ANoteValueHeldWhileTheCurveChangesReadsEveryNewShape)
{
    // A voice's velocity stands for the whole note while the curve is edited, rescaled,
    // reset or loaded under it: every block gives what the curve as it now stands gives.
    MidiMod other;
    other.curve.resetTo (0.25f);
    juce::ValueTree otherScene ("mod0");
    other.saveScene (otherScene);

    const std::pair<const char*, std::function<void()>> changes[] {
        { "node moved", [this] { { const juce::ScopedLock sl (mod->curve.getLock()); mod->curve.nodes.getLast()->y = 0.5f; }
                                 mod->curve.refreshCurve (0.0f, 1.0f); } },
        { "bent",       [this] { { const juce::ScopedLock sl (mod->curve.getLock()); mod->curve.nodes.getFirst()->curve_y = 0.9f; }
                                 mod->curve.refreshCurve (0.0f, 1.0f); } },
        { "rescaled",   [this] { mod->curve.rescale (2.0f); } },
        { "reset",      [this] { mod->curve.resetTo (0.8f); } },
        { "loaded",     [this, otherScene] { mod->loadScene (otherScene); } },
    };

    for (const auto input : { 0.75f, 0.0f, -0.0f, 0.3f })
    {
        mod = new MidiMod();
        state = new AutoMod::ModState();
        EXPECT_EQ (run (*mod, *state, 32, input).back(), mod->curve.getValueAt (input, false));

        for (const auto& [what, change] : changes)
        {
            change();

            for (int block = 0; block < 2; ++block)
            {
                const auto v = run (*mod, *state, 32, input).back();
                const auto expected = mod->curve.getValueAt (input, false);
                EXPECT_EQ (std::memcmp (&v, &expected, sizeof (float)), 0) << what << " at " << input << ": " << v << " vs " << expected;
            }
        }
    }

    // A state handed from one modulator to another reads the other's curve at once.
    const auto mine = run (*mod, *state, 8, 0.6f).back();
    EXPECT_EQ (run (other, *state, 8, 0.6f).back(), other.curve.getValueAt (0.6f, false));
    EXPECT_EQ (run (*mod, *state, 8, 0.6f).back(), mine);
}

TEST_F (MidiModTest, SignedSourcesShareTheUnitScale)
{
    // A pitch bend back to its centre after note start reads as the note start did.
    const auto atNoteStart = run (*mod, *state, 8, 0.5f).back();
    EXPECT_EQ (run (*mod, *state, 8, MidiMod::unitFromSigned (0.0f)).back(), atNoteStart);
    EXPECT_EQ (MidiMod::unitFromSigned (-1.0f), 0.0f);
    EXPECT_EQ (MidiMod::unitFromSigned (1.0f), 1.0f);
}

TEST_F (MidiModTest, SceneKeepsTypeAndCurve)
{
    MidiMod aftertouch (MidiMod::aftertouch, nullptr);
    aftertouch.curve.resetTo (0.6f);

    juce::ValueTree scene ("mod0");
    aftertouch.saveScene (scene);
    EXPECT_EQ ((int) scene["midiType"], 1);
    ASSERT_TRUE (scene.getChildWithName ("curve").isValid());

    mod->loadScene (scene);
    EXPECT_EQ (mod->midiType.load(), 1);
    EXPECT_EQ (mod->curve.getValueAt (0.1f, false), 0.6f);

    // A type alone keeps the curve; a type no source has falls back to velocity.
    juce::ValueTree typeOnly ("mod0");
    typeOnly.setProperty ("midiType", 3, nullptr);
    mod->loadScene (typeOnly);
    EXPECT_EQ (mod->midiType.load(), 3);
    EXPECT_EQ (mod->curve.getValueAt (0.1f, false), 0.6f);

    typeOnly.setProperty ("midiType", 42, nullptr);
    juce::ValueTree empty ("curve");
    empty.setProperty ("numPts", -3, nullptr);
    typeOnly.appendChild (empty, nullptr);
    mod->loadScene (typeOnly);
    EXPECT_EQ (mod->midiType.load(), 0);
    EXPECT_TRUE (std::isfinite (run (*mod, *state, 4, 0.3f).back()));
}

} // namespace midiModTest

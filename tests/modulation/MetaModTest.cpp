#include "ModTestSupport.h"

#include "modulation/MetaMod.h"

namespace metaModTest
{
using namespace lumenara::test;

TEST (MetaMod, OutputsItsValueEvenWhileDisabled)
{
    MetaMod meta;
    AutoMod::ModState::Ptr state (new AutoMod::ModState());
    state->numSamples = 32;

    meta.metaParam.setParamValue (50.0f);
    meta.processAutomation (state);
    ASSERT_EQ (state->getNumOutputs(), 32);
    for (auto v : state->outputs)
        ASSERT_EQ (v, 0.5f);

    meta.enabled = false;
    meta.metaParam.setParamValue (-100.0f);
    meta.processAutomation (state);
    EXPECT_EQ (state->getLastOutput(), -1.0f);
}

TEST (MetaMod, SceneKeepsTheValue)
{
    MetaMod meta;
    meta.metaParam.setParamValue (-35.0f);

    juce::ValueTree scene ("mod0");
    meta.saveScene (scene);

    MetaMod loaded;
    loaded.loadScene (scene);
    EXPECT_NEAR (loaded.metaParam.getParamValue(), -35.0f, 1e-4);

    // A scene from before values were kept starts the macro at its default.
    loaded.loadScene (juce::ValueTree ("mod0"));
    EXPECT_EQ (loaded.metaParam.getParamValue(), 0.0f);
}

TEST (MetaMod, TheDisplayFollowsThePrimaryStateThatRanLast)
{
    // Every voice evaluates its own state; the display takes a value from each evaluation of
    // a primary one, and views read the state that fed it last.
    MetaMod meta;
    meta.metaParam.setParamValue (50.0f);

    AutoMod::ModState::Ptr a (new AutoMod::ModState()), b (new AutoMod::ModState());
    a->numSamples = b->numSamples = 16;

    auto run = [&meta] (const AutoMod::ModState::Ptr& s, bool primary)
    {
        s->isPrimary = primary;
        meta.processAutomation (s);
        return meta.displayQueue->getNumReady();
    };

    // No state registered: nothing to show.
    EXPECT_EQ (run (a, true), 0);

    meta.addState (a);
    meta.addState (b);

    struct Step { AutoMod::ModState* state; bool primary; int ready; AutoMod::ModState* shown; };
    const Step steps[] { { b.get(), false, 0, nullptr },
                         { a.get(), true, 1, a.get() },
                         { a.get(), true, 2, a.get() },
                         { b.get(), true, 3, b.get() },
                         { a.get(), false, 3, b.get() },
                         { a.get(), true, 4, a.get() } };

    for (const auto& step : steps)
    {
        EXPECT_EQ (run (step.state, step.primary), step.ready) << (step.state == a.get() ? "a" : "b");

        if (step.shown != nullptr)
            EXPECT_EQ (meta.getCurrentState().get(), step.shown);
    }

    EXPECT_EQ (meta.getLatestOutput(), 0.5f);

    // Once its states are gone the display stands still.
    meta.removeState (a);
    meta.removeState (b);
    EXPECT_EQ (run (a, true), 4);
}

} // namespace metaModTest

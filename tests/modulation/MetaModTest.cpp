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

} // namespace metaModTest

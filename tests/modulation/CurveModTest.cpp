/*
 * Checks how CurveMod walks along its curve over time, and how looping, gating, depth and scene
 * loading change the result. The tests feed blocks of constant input to one modulator through
 * run(), and the state passed along keeps the play position between blocks. Results therefore
 * depend on the order and length of the earlier runs. At 48 kHz the default rate of 1000 ms makes
 * one pass exactly 48000 frames, which is where the frame indexes and expected values come from.
 */
#include "ModTestSupport.h"

#include "modulation/CurveMod.h"

namespace curveModTest
{
using namespace lumenara::test;

namespace
{
    // Each test gets a new modulator and a new state, so no play position leaks from one test into
    // another.
    class CurveModTest : public ModulatorTest
    {
    protected:
        void SetUp() override { setRate (48000.0); }

        juce::ReferenceCountedObjectPtr<CurveMod> mod { new CurveMod() };
        AutoMod::ModState::Ptr state { new AutoMod::ModState() };
    };
}

TEST_F (CurveModTest, StartsWithOneSecondLoopingAtFullDepth)
{
    EXPECT_EQ (mod->rateParam.getParamValue(), 1000.0f);
    EXPECT_EQ (mod->rateParam.getUnits(), "ms");
    EXPECT_EQ (mod->depthParam.getParamValue(), 1.0f);
    EXPECT_EQ (mod->loopParam.getParamValue(), 1.0f);
}

TEST_F (CurveModTest, LoopRepeatsEveryPassAndAGateRestartsIt)
{
    const auto first = run (*mod, *state, 48000);
    const auto second = run (*mod, *state, 48000);
    for (size_t i = 0; i < first.size(); i += 97)
        ASSERT_FLOAT_EQ (first[i], second[i]) << i;
    EXPECT_NEAR (first[24000], 0.5f, 1e-4);  // the identity curve half way through

    // A quarter pass first: without a restart the next output would be near 0.25, so the 0 below
    // can only come from the gate.
    run (*mod, *state, 12000);
    const auto gated = run (*mod, *state, 10, 1.0f);
    EXPECT_EQ (gated[0], 0.0f);
}

TEST_F (CurveModTest, WithoutLoopAPassHoldsItsEndUntilTheNextGate)
{
    mod->loopParam.setParamValue (0.0f);
    EXPECT_EQ (run (*mod, *state, 100).back(), 0.0f);  // never gated: the curve's start

    run (*mod, *state, 48000, 1.0f);
    EXPECT_EQ (run (*mod, *state, 100, 1.0f).back(), 1.0f);
    EXPECT_FALSE (state->playing);

    // Exactly 0.5 is no gate, and staying above it does not restart the pass.
    EXPECT_EQ (run (*mod, *state, 100, 0.5f).back(), 1.0f);
    // Dropping below 0.5 arms the gate again, and 0.9 then starts a new pass. Its 100th frame is
    // only about 0.002 of the way along, hence the bound of 0.01.
    run (*mod, *state, 100, 0.2f);
    EXPECT_LT (run (*mod, *state, 100, 0.9f).back(), 0.01f);
}

TEST_F (CurveModTest, DepthScalesTheCurve)
{
    // Frame 36000 is three quarters through the pass, where the identity curve gives 0.75; half
    // depth makes it 0.375.
    mod->depthParam.setParamValue (0.5f);
    const auto out = run (*mod, *state, 48000);
    EXPECT_NEAR (out[36000], 0.375f, 1e-4);
}

TEST_F (CurveModTest, SceneKeepsSettingsAndCurve)
{
    mod->rateParam.setParamValue (250.0f);
    // A single node makes the curve constant, so reading 0.3 at x = 0.8 proves it was loaded; the
    // identity curve would give 0.8.
    mod->curve.resetTo (0.3f);

    juce::ValueTree scene ("mod0");
    mod->saveScene (scene);
    for (auto* key : { "Rate", "Depth", "LoopMode", "curve" })
        EXPECT_TRUE (scene.getChildWithName (key).isValid()) << key;

    CurveMod copy;
    copy.loadScene (scene);
    EXPECT_NEAR (copy.rateParam.getParamValue(), 250.0f, 1e-3);
    EXPECT_EQ (copy.curve.getValueAt (0.8f, false), 0.3f);

    // Without a curve child the curve stays; a curve child claiming no nodes leaves a usable curve.
    scene.removeChild (scene.getChildWithName ("curve"), nullptr);
    copy.loadScene (scene);
    EXPECT_EQ (copy.curve.getValueAt (0.8f, false), 0.3f);

    juce::ValueTree empty ("curve");
    empty.setProperty ("numPts", 0, nullptr);
    scene.appendChild (empty, nullptr);
    copy.loadScene (scene);
    const auto out = run (copy, *state, 64);
    for (auto v : out)
        ASSERT_TRUE (std::isfinite (v));
}

} // namespace curveModTest

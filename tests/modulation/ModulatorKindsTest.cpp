/*
 * Checks that each modulator kind can be built from its number, and that an LFO placed in a
 * processor's slot really moves the parameter it is assigned to. The second test goes through the
 * whole chain: load, render the wave, set the depth, then process blocks and read the parameter
 * after each.
 */
#include "ModTestSupport.h"

#include "framework/FrameworkTestProcessors.h"
#include "modulation/WaveGenMod.h"

#include <algorithm>

namespace modulatorKindsTest
{
using namespace lumenara::test;

using ModulatorKinds = ModulatorTest;

TEST_F (ModulatorKinds, EveryKindIsBuiltByItsNumber)
{
    for (int kind = AutoMod::NONE; kind <= AutoMod::MIDI; ++kind)
    {
        const auto mod = InternalPlugin::createModulator (kind);
        ASSERT_NE (mod, nullptr) << kind;
        EXPECT_EQ ((int) mod->getType(), kind);
        EXPECT_FALSE (mod->rebuild.load()) << kind;
        std::unique_ptr<juce::Component> editor (mod->getEditor());
        EXPECT_NE (editor, nullptr) << kind;
    }

    // A number outside the kinds gives null, so callers have to check the result.
    EXPECT_EQ (InternalPlugin::createModulator (8), nullptr);
}

TEST_F (ModulatorKinds, AnLfoInASlotMovesItsParameterBlockByBlock)
{
    ScaleProcessor p;
    p.setAsMasterProcessor (true);
    p.prepareToPlay (48000.0, 480);
    ASSERT_TRUE (waitUntilLoaded (p));

    auto* amount = p.getControlParameter (0);
    amount->setParamValue (5.0f);

    auto* lfo = dynamic_cast<WaveGenMod*> (p.getOrCreateModFor (AutoMod::LFO, amount).get());
    ASSERT_NE (lfo, nullptr);
    lfo->generator->waveType = WaveGenerator::sine;
    lfo->generator->triggerRefresh();
    // The wave is rendered asynchronously; blocks run before it is ready would not be sure to play
    // the sine.
    ASSERT_TRUE (waitUntilRendered (*lfo->generator));
    amount->getParam()->setModScalar (0, 0.5f);

    std::vector<float> values;
    for (int block = 0; block < 100; ++block)  // one second: one cycle at 1 Hz
    {
        runBlocks (p, 1, 480);
        values.push_back (amount->getParamValue());
    }

    // 5 of 10, plus half of a sine of amplitude 0.25 in the normalised range.
    const auto [lo, hi] = std::minmax_element (values.begin(), values.end());
    // The swing is 0.25 * 0.5 = 0.125 of the range, which is 1.25 of 10 on either side of 5.
    EXPECT_NEAR (*lo, 3.75f, 0.05f);
    EXPECT_NEAR (*hi, 6.25f, 0.05f);
    EXPECT_NE (values[10], values[11]);
    EXPECT_FLOAT_EQ (amount->getValue(), 0.5f);  // the host's value stays where it was
}

} // namespace modulatorKindsTest

/*
 * Checks the limiter made by the plug-in factory in two ways: by the level it holds, and by the
 * scene and state it saves. The level test feeds constant blocks straight to processBlock_internal
 * and reads the peak once the gain has settled. The state test sets parameters on one instance,
 * looks at the saved keys, then restores the bytes into a second instance and waits for the values
 * to arrive.
 */
#include "ChainTestSupport.h"

#include "framework/LimiterProcessor.h"

namespace limiterProcessorTest
{
using namespace lumenara::test;

namespace
{
    float peakAfter (LimiterProcessor& limiter, int blocks, float level)
    {
        juce::AudioBuffer<float> b;
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
        {
            // Refilled for each block because the limiter works in place; reusing the buffer would
            // feed its own output back in.
            b = constantBuffer (2, 441, level);
            limiter.processBlock_internal (b, midi);
        }
        // Only the last 41 samples of the last block count, so the attack or release at the start
        // stays out of the peak.
        return b.getMagnitude (0, 400, 41);
    }
}

TEST (LimiterProcessor, HoldsLoudInputAtTheThresholdUnlessSwitchedOff)
{
    auto limiter = std::unique_ptr<LimiterProcessor> (dynamic_cast<LimiterProcessor*> (InternalPlugin::CreatePluginInstance (LIMITER_TYPE).release()));
    ASSERT_NE (limiter, nullptr);

    auto* threshold = limiter->getParameterByName ("Threshold");
    ASSERT_NE (threshold, nullptr);
    threshold->setParamValue (-12.0f);

    // -12 dB is a factor of 0.251, which is also the gain needed for an input of 1.0, hence the
    // bound of 0.3 below.
    EXPECT_NEAR (peakAfter (*limiter, 100, 1.0f), std::pow (10.0f, -12.0f / 20.0f), 0.01f);
    EXPECT_LT (limiter->getAppliedGain(), 0.3f);
    // 0.1 lies under the threshold, so the gain must climb back to 1; held at 0.251 it would give
    // 0.025.
    EXPECT_NEAR (peakAfter (*limiter, 30, 0.1f), 0.1f, 0.002f);  // quiet input recovers (release)

    limiter->getParameterByName ("Use Limiter")->setParamValue (0.0f);
    EXPECT_FLOAT_EQ (peakAfter (*limiter, 1, 1.0f), 1.0f);
}

TEST (LimiterProcessor, ScenesCarryTheLimitersOwnKeys)
{
    auto first = InternalPlugin::CreatePluginInstance (LIMITER_TYPE);
    first->getParameterByName ("Threshold")->setParamValue (-20.0f);
    first->getParameterByName ("Attack")->setParamValue (400.0f);
    first->getParameterByName ("Use Limiter")->setParamValue (0.0f);

    juce::ValueTree scene ("scene");
    first->saveScene (scene);
    EXPECT_FALSE ((bool) scene["useLimiter"]);
    EXPECT_NEAR ((float) scene["limThreshold"], -20.0f, 1e-3);
    EXPECT_NEAR ((float) scene["limAtt"], 400.0f, 0.5f);
    // Release was not set above, so a parameter left at its default is saved as well.
    EXPECT_NEAR ((float) scene["limRel"], 10000.0f, 1.0f);

    // The whole state holds the keys and no parameter children that would repeat them.
    const auto state = first->SaveVar (false);
    EXPECT_TRUE (state.hasProperty ("limThreshold"));
    EXPECT_FALSE (state.getChildWithName ("Threshold").isValid());

    auto second = InternalPlugin::CreatePluginInstance (LIMITER_TYPE);
    const auto bytes = stateOf (*first);
    second->setStateInformation (bytes.getData(), (int) bytes.getSize());
    // The restored values may arrive only after messages are pumped, so the threshold is polled,
    // and the others are read once it has reached -20.
    ASSERT_TRUE (pumpUntil ([&] { return std::abs (second->getParameterByName ("Threshold")->getParamValue() + 20.0f) < 1e-3f; }, 60000));
    EXPECT_NEAR (second->getParameterByName ("Attack")->getParamValue(), 400.0f, 0.5f);
    EXPECT_EQ (second->getParameterByName ("Use Limiter")->getParamValue(), 0.0f);
}

} // namespace limiterProcessorTest

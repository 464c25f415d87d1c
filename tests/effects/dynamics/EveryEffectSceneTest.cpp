// Every internal effect the factory builds, whoever added it: its parameters, as it was built
// or set away from their starting values, come back from its host state in a new instance.

#include "framework/InternalPlugin.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace everyEffectSceneTest
{
TEST (EveryEffectScene, ParametersComeBackFromTheHostState)
{
    // Untouched: a session saved right after an effect was added plays as it did, every value
    // exact (a value off its grid included). Moved as a host moves them: rules that tie
    // parameters together apply, and values land on their grids.
    for (const auto moved : { false, true })
    {
        for (const auto type : InternalPlugin::getBuildableTypes())
        {
            auto original = InternalPlugin::CreatePluginInstance (type);
            ASSERT_TRUE (lumenara::test::pumpUntil ([&original] { return ! original->isLoading(); }, 60000)) << original->getName();

            if (moved)
                for (int i = 0; i < original->getNumParams(); ++i)
                    if (auto* p = original->getControlParameter (i); p != nullptr && p->isEnabled())
                        p->setValueNotifyingHost (i % 2 == 0 ? 0.3f : 0.7f);

            juce::MemoryBlock state;
            original->getStateInformation (state);

            auto restored = InternalPlugin::CreatePluginInstance (type);
            restored->setStateInformation (state.getData(), (int) state.getSize());
            ASSERT_TRUE (lumenara::test::pumpUntil ([&restored] { return ! restored->isLoading(); }, 60000)) << original->getName();
            lumenara::test::pumpMessages (50);   // embedded processors finish loading their own parts

            ASSERT_EQ (restored->getNumParams(), original->getNumParams()) << original->getName();
            for (int i = 0; i < original->getNumParams(); ++i)
            {
                auto* before = original->getControlParameter (i);
                auto* after = restored->getControlParameter (i);
                EXPECT_NEAR (after->getValue(), before->getValue(), moved ? 1e-3f : 1e-6f)
                    << original->getName() << (moved ? " moved" : " untouched") << " parameter " << i << " " << before->getName();
            }
        }
    }
}

} // namespace everyEffectSceneTest

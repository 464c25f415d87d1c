// Every internal effect the factory builds, whoever added it: its parameters set away from
// their starting values come back from its host state in a new instance.

#include "framework/InternalPlugin.h"
#include "framework/InternalPluginType.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

TEST (EveryEffectScene, ParametersComeBackFromTheHostState)
{
    int checked = 0;

    for (int type = FIRST_INTERNAL_TYPE; type <= LAST_INTERNAL_TYPE; ++type)
    {
        auto original = InternalPlugin::CreatePluginInstance (type);
        if (original == nullptr)
            continue;

        ++checked;
        for (int i = 0; i < original->getNumParams(); ++i)
            if (auto* p = original->getControlParameter (i); p != nullptr && p->isEnabled())
                p->setValueNotifyingHost (i % 2 == 0 ? 0.3f : 0.7f);   // as a host sets them: rules that tie
                                                                         // parameters together apply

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
            EXPECT_NEAR (after->getValue(), before->getValue(), 1e-3f) << original->getName() << " parameter " << i << " " << before->getName();
        }
    }

    EXPECT_GE (checked, 2);
}

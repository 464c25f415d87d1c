// The load/save thread's queue: jobs asked for while another runs or stops are never dropped.

#include "FrameworkTestProcessors.h"

#include "framework/PlugLoadSave.h"

#include <gtest/gtest.h>

namespace plugLoadSaveTest
{
using namespace lumenara::test;

TEST (PlugLoadSave, ASettingsLoadAskedForDuringAStateLoadStillRuns)
{
    juce::ScopedJuceInitialiser_GUI gui;

    // The state to restore carries a settings value too, which only a settings job applies.
    ScaleProcessor source;
    source.sceneValue = 5;
    source.getControlParameter (2)->setParamValue (7.0f);
    juce::MemoryBlock block;
    source.getStateInformation (block);
    auto second = juce::ValueTree::readFromData (block.getData(), block.getSize());
    source.getControlParameter (2)->saveSettings (second);
    auto first = second.createCopy();
    first.setProperty ("sceneValue", 1, nullptr);

    ScaleProcessor target;
    target.sceneLoadDelayMs = 1000;
    PlugLoadSave thread (target);

    thread.startJob (PlugLoadSave::loadSceneMode, first, 3000);
    juce::Thread::sleep (100);                                    // the first state is being applied

    // A settings load that cannot wait for the running job, then a newer state: both must
    // still run, the settings after the state they follow.
    thread.startJob (PlugLoadSave::loadSettingsMode, {}, 10);
    thread.startJob (PlugLoadSave::loadSceneMode, second, 3000);

    ASSERT_TRUE (pumpUntil ([&] { return ! thread.isBusy(); }, 60000));
    EXPECT_EQ (target.sceneValue, 5);
    EXPECT_EQ (target.getControlParameter (2)->getParamValue(), 7.0f);
}

} // namespace plugLoadSaveTest

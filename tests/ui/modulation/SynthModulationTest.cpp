// The synthesizer's modulator row on the real synthesizer: a modulator linked from the row to
// "Filter Freq" is part of the state the host saves, and comes back with it.

#include "ModUITestSupport.h"

#include "framework/ChainTestSupport.h"
#include "synth/LumenaraSynthAP.h"
#include "ui/modulation/ModRow.h"
#include "ui/style/VQ_Slider.h"

namespace synthModulationTest
{
using namespace lumenara::test;

using SynthModulation = ModUITest;

TEST_F (SynthModulation, AnLfoLinkedFromTheRowToFilterFreqIsSavedWithTheState)
{
    ::setenv ("LUMENARA_DEFAULT_INSTRUMENT", "", 1);
    auto synth = std::make_unique<LumenaraSynthAP>();
    ASSERT_TRUE (waitUntilLoaded (*synth));

    auto lfo = synth->addMod (AutoMod::LFO);
    ASSERT_NE (lfo, nullptr);

    ModRow row (synth.get());
    row.setSize (950, 200);
    row.rebuildEditors();

    ModRow::ModContainer* container = nullptr;
    for (int i = 0; i < row.getNumContainers(); ++i)
        if (row.getContainer (i)->mod == lfo)
            container = row.getContainer (i);
    ASSERT_NE (container, nullptr);

    auto& filterFreq = *synth->getControlParameter (LumenaraSynthAP::filterFreqIndex);
    ASSERT_EQ (filterFreq.getName (20), "Filter Freq");
    VQ_Slider knob (&filterFreq);

    container->linkButton.setToggleState (true, juce::sendNotificationSync);
    container->mouseDown (pressOn (knob, { 3.0f, 3.0f }));
    EXPECT_FALSE (shared->linkMode);

    int slot = -1;
    for (int i = 0; i < synth->getNumMods(); ++i)
        if (synth->getMod (i) == lfo)
            slot = i;
    ASSERT_GE (slot, 0);
    EXPECT_FLOAT_EQ (filterFreq.getParam()->getModScalar (slot), 1.0f);

    const auto state = stateOf (*synth);
    auto other = std::make_unique<LumenaraSynthAP>();
    ASSERT_TRUE (waitUntilLoaded (*other));
    restoreState (*other, state);

    ASSERT_GT (other->getNumMods(), slot);
    EXPECT_EQ (other->getMod (slot)->getType(), AutoMod::LFO);
    EXPECT_FLOAT_EQ (other->getControlParameter (LumenaraSynthAP::filterFreqIndex)->getParam()->getModScalar (slot), 1.0f);
}

} // namespace synthModulationTest

// The row of slot panels over a real effects chain.

#include "ui/editor/EffectsRack.h"

#include "framework/InternalPluginType.h"
#include "framework/ChainTestSupport.h"
#include "EditorTestSupport.h"

namespace effectsRackTest
{
using namespace lumenara::test;

TEST (EffectsRack, GrowsTheChainToFourSlotsAndLaysThePanelsSideBySide)
{
    defaultStyle();
    ChainMaster master;
    EffectsHost chain (&master);   // a chain of its own, which starts with a single slot
    ASSERT_LT (chain.getNumEffects(), 4);

    EffectsRack rack (&chain);
    EXPECT_EQ (rack.getName(), "Effects Rack");
    EXPECT_EQ (rack.getComponentID(), "Control5");
    EXPECT_EQ (rack.getTooltip(), "Effects Rack\nQuick control of an effects chain");
    EXPECT_EQ (chain.getNumEffects(), 4);
    ASSERT_EQ (rack.getNumPanels(), 4);

    rack.setSize (401, 150);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (rack.getPanel (i)->getBounds(), juce::Rectangle<int> (100 * i, 0, 100, 150)) << i;
        EXPECT_EQ (rack.getPanel (i)->getPluginReferencer(), chain.getPluginRef (i).get()) << i;
    }
}

TEST (EffectsRack, ChainChangesKeepEachPanelOnItsSlot)
{
    defaultStyle();
    ChainMaster master;
    auto& chain = master.chain();
    chain.getPluginRef (5);   // a chain longer than the rack shows
    EffectsRack rack (&chain);
    ASSERT_EQ (rack.getNumPanels(), 4);

    auto* panelTwo = rack.getPanel (2);
    ASSERT_TRUE (loadInto (master.slot (2), nativeEntry (GAIN_TYPE)));
    pumpMessages (100);

    ASSERT_EQ (rack.getNumPanels(), 4);
    EXPECT_EQ (rack.getPanel (2), panelTwo);
    EXPECT_EQ (panelTwo->getSelector().getDisplayedText(), "Gain");
    EXPECT_TRUE (panelTwo->getPowerButton().isEnabled());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (rack.getPanel (i)->getPluginReferencer(), chain.getPluginRef (i).get()) << i;

    // More panels take more slots; a negative count empties the row; the chain keeps its slots.
    rack.setNumEffectsToView (7);
    EXPECT_EQ (rack.getNumPanels(), 7);
    EXPECT_EQ (chain.getNumEffects(), 7);
    rack.setNumEffectsToView (-1);
    EXPECT_EQ (rack.getNumPanels(), 0);
    rack.setSize (300, 100);
    EXPECT_EQ (chain.getNumEffects(), 7);
}

} // namespace effectsRackTest

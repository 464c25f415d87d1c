// The row of an effect slot over a real chain: empty, loaded with an internal effect whose
// view it embeds, and unloaded again.

#include "ui/editor/EffectRowUI.h"

#include "framework/InternalPluginType.h"
#include "framework/ChainTestSupport.h"
#include "EditorTestSupport.h"

namespace effectRowTest
{
using namespace lumenara::test;

TEST (EffectRow, EmptyRowExpandsToItsLoadButtonInAChainRow)
{
    defaultStyle();
    ChainMaster master;
    juce::Component row;
    // The parent is marked as a chain row before the effect row is added, so the mark is already
    // there when the row meets its parent.
    row.getProperties().set (DynamicControl::rowMarker, true);
    row.setSize (1000, 300);

    // The row is given the address of the slot, so the chain is declared first and outlives it.
    EffectRowUI effectRow (&master.slot (0));
    row.addAndMakeVisible (effectRow);
    EXPECT_EQ (effectRow.getBounds(), juce::Rectangle<int> (0, 0, 20, 150));
    EXPECT_EQ (effectRow.getTooltip(), "Effect Control\nAdd an effect here");
    EXPECT_EQ (effectRow.getEffectsHost(), &master.chain());
    EXPECT_FALSE (effectRow.getLoadButton().isVisible());

    const juce::Point<float> at (5.0f, 50.0f);
    // The handler is called directly, because nothing here is on the desktop and there is no peer
    // to send a click through.
    effectRow.mouseUp (mouseEvent (effectRow, at, at));
    // The width is animated, so the bounds are final only when the animator has stopped.
    ASSERT_TRUE (pumpUntil ([&] { return ! effectRow.getAnimator().isAnimating(); }, 10000));
    EXPECT_EQ (effectRow.getWidth(), 250);
    // The button is centred across the expanded row: (250 - 30) / 2 = 110.
    EXPECT_EQ (effectRow.getLoadButton().getBounds(), juce::Rectangle<int> (110, 58, 30, 30));
    EXPECT_TRUE (effectRow.getLoadButton().isVisible());
    EXPECT_FALSE (effectRow.getViewButton().isVisible());
    EXPECT_FALSE (effectRow.getPresets().isVisible());
}

TEST (EffectRow, LoadedInternalEffectIsEmbeddedUntilTheSlotIsUnloaded)
{
    defaultStyle();
    ChainMaster master;
    auto& slot = master.slot (0);
    EffectRowUI effectRow (&slot);

    ASSERT_TRUE (loadInto (slot, nativeEntry (GAIN_TYPE)));
    // Embedding follows the load through messages, so the view is looked for only after pumping.
    pumpMessages (100);

    auto* view = effectRow.getEmbeddedView();
    ASSERT_NE (view, nullptr);
    // The count spans all rows, so it is 1 only if no other row still embeds a view.
    EXPECT_EQ (EffectRowUI::getNumEmbeddingRows(), 1);
    EXPECT_EQ (effectRow.getName(), "Gain");
    EXPECT_EQ (view->getPosition(), juce::Point<int> (20, 22));
    // Loading alone expands the row; no click is sent here.
    EXPECT_EQ (effectRow.getWidth(), effectRow.getExpandedWidth());
    EXPECT_LE (effectRow.getWidth(), 450);
    EXPECT_TRUE (effectRow.getLoadButton().getToggleState());
    // Once loaded, the button sits in the top right corner: 15 wide and starting 17 from the edge,
    // it leaves a margin of 2.
    EXPECT_EQ (effectRow.getLoadButton().getBounds(), juce::Rectangle<int> (effectRow.getWidth() - 17, 2, 15, 15));
    EXPECT_TRUE (effectRow.getViewButton().isVisible());
    EXPECT_TRUE (effectRow.getPresets().isVisible());

    // The load button of a loaded slot unloads it at once.
    effectRow.getLoadButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! slot.isLoaded(); }, 10000));
    pumpMessages (100);
    EXPECT_EQ (effectRow.getEmbeddedView(), nullptr);
    EXPECT_EQ (EffectRowUI::getNumEmbeddingRows(), 0);
    EXPECT_FALSE (effectRow.getLoadButton().getToggleState());
    EXPECT_EQ (effectRow.getName(), "Effect");
}

TEST (EffectRow, ClearingRowsForAnInstanceTakesTheirViewsOff)
{
    defaultStyle();
    ChainMaster master;
    auto& slot = master.slot (1);
    EffectRowUI effectRow (&slot);
    ASSERT_TRUE (loadInto (slot, nativeEntry (GAIN_TYPE)));
    pumpMessages (100);
    ASSERT_NE (effectRow.getEmbeddedView(), nullptr);

    // The view has to be off when the call returns, as no messages are pumped before the two
    // checks. The slot itself unloads later, hence the wait at the end.
    EffectRowUI::clearEffectRowsFor (slot.getEffect()->getPlugin());
    EXPECT_EQ (effectRow.getEmbeddedView(), nullptr);
    EXPECT_EQ (EffectRowUI::getNumEmbeddingRows(), 0);
    EXPECT_TRUE (pumpUntil ([&] { return ! slot.isLoaded(); }, 10000));
}

} // namespace effectRowTest

// The views of a whole effects chain: its strip of items, the details row that follows the
// focused processor's chain, and the stack of a chain's named controls; over real chains with
// internal effects and a Debian LV2 plug-in.

#include "ui/editor/ControlsView.h"
#include "ui/editor/EffectRowUI.h"
#include "ui/editor/PadDetailsRow.h"
#include "ui/style/SettingsWindow.h"

#include "framework/ChainTestSupport.h"
#include "framework/views/GainUI.h"
#include "framework/views/LimiterUI.h"
#include "EditorTestSupport.h"

namespace chainRowViewsTest
{
using namespace lumenara::test;

namespace
{
    /** A chain that lists two named controls; each is a plain component of that name. */
    class ListingHost : public EffectsHost
    {
    public:
        using EffectsHost::EffectsHost;

        // The position of a name here is the index that createCustomControl() takes, so the order
        // is part of the contract.
        juce::StringArray getListOfControls() override { return { "Mixing", "Tempo & Key" }; }

        // Returns a new component that this chain keeps no pointer to, so it belongs to the
        // caller. An index outside the list gives null.
        juce::Component* createCustomControl (int index) override
        {
            const auto names = getListOfControls();
            if (! juce::isPositiveAndBelow (index, names.size()))
                return nullptr;

            auto* c = new juce::Component (names[index]);
            c->setSize (150, 100);
            return c;
        }
    };

    /** The Debian balance plug-in, scanned as the plug-in list window would. */
    juce::PluginDescription balanceLv2()
    {
        // JUCE shares one MySharedData between its SharedResourcePointers and deletes it with the
        // last of them, so the type added below outlasts this function only while another holder
        // exists.
        juce::SharedResourcePointer<MySharedData> shared;
        for (auto* format : shared->getFormatManager().getFormats())
        {
            if (format->getName() != "LV2")
                continue;

            juce::OwnedArray<juce::PluginDescription> found;
            format->findAllTypesForFile (found, "http://gareus.org/oss/lv2/balance");
            // The first description found is registered and returned by value, because the
            // OwnedArray deletes its own objects when the loop body ends.
            if (auto* d = found.getFirst())
            {
                shared->knownPluginList.addType (*d);
                return *d;
            }
        }

        // ADD_FAILURE marks the test as failed but carries on, which suits a function that has to
        // return a value; the fatal ASSERT macros need a void function.
        ADD_FAILURE() << "the LV2 balance plug-in is not installed (x42-plugins is needed)";
        return {};
    }

    // Calls mouseUp() directly with press and release at the same point, so the control sees a
    // click and not a drag. The default x of 5 lies in the left strip, where a click collapses or
    // expands a row.
    void clickOn (juce::Component& c, float x = 5.0f)
    {
        const juce::Point<float> at (x, 50.0f);
        c.mouseUp (mouseEvent (c, at, at));
    }

    // Items that are not DynamicControls count as finished, and so does an animation that has not
    // begun; poll this only after the click that starts one.
    bool animationsDone (CollapsingRowUI& row)
    {
        for (int i = 0; i < row.getNumItems(); ++i)
            if (auto* d = dynamic_cast<DynamicControl*> (row.getItem (i)); d != nullptr && d->getAnimator().isAnimating())
                return false;
        return true;
    }
}

//==============================================================================
TEST (CollapsingRow, ShowsTheChainsItemsSideBySideWithTheAddButton)
{
    defaultStyle();
    ChainMaster master;
    EffectsHost chain (&master);
    // A new chain has one slot. Asking for slot 1 makes the second, which the load below and the
    // count of four items rely on.
    chain.getPluginRef (1);
    ASSERT_TRUE (loadInto (*chain.getPluginRef (0), nativeEntry (GAIN_TYPE)));
    ASSERT_TRUE (loadInto (*chain.getPluginRef (1), balanceLv2()));

    juce::Component parent;
    // Wide enough that the row never outgrows its parent; otherwise the items would give up 8 more
    // pixels of height and the 198 below would not hold.
    parent.setSize (3000, 300);
    CollapsingRowUI row (&chain);
    parent.addAndMakeVisible (row);
    row.setBounds (0, 0, 100, 200);
    pumpMessages (100);

    // DynamicControl looks for this property on its parent to decide whether it sits in a chain
    // row; without it the click below would not expand anything.
    EXPECT_TRUE ((bool) row.getProperties()[DynamicControl::rowMarker]);
    EXPECT_EQ (row.getEffectsHost(), &chain);
    // Two fixed items, the mix panel and the control container, come before one row per slot: 2 +
    // 2 = 4.
    ASSERT_EQ (row.getNumItems(), 4);
    EXPECT_NE (dynamic_cast<EffectsHost::EffectsMixUI*> (row.getItem (0)), nullptr);
    EXPECT_NE (dynamic_cast<ControlsContainer*> (row.getItem (1)), nullptr);
    auto* gainRow = dynamic_cast<EffectRowUI*> (row.getItem (2));
    auto* lv2Row = dynamic_cast<EffectRowUI*> (row.getItem (3));
    ASSERT_NE (gainRow, nullptr);
    ASSERT_NE (lv2Row, nullptr);

    // Item 0 sits 2 pixels in, item 1 four pixels after it, the others two apart, all 198 high.
    EXPECT_EQ (row.getItem (0)->getPosition(), juce::Point<int> (2, 2));
    EXPECT_EQ (row.getItem (1)->getX(), row.getItem (0)->getRight() + 4);
    for (int i = 2; i < 4; ++i)
        EXPECT_EQ (row.getItem (i)->getX(), row.getItem (i - 1)->getRight() + 2) << i;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (row.getItem (i)->getHeight(), 198) << i;

    auto& add = row.getAddButton();
    // The button is centred in the row's height, (200 - 20) / 2 = 90, with 14 pixels on either
    // side, so the row ends 14 + 20 + 14 = 48 pixels after its last item.
    EXPECT_EQ (add.getBounds(), juce::Rectangle<int> (row.getItem (3)->getRight() + 14, 90, 20, 20));
    EXPECT_EQ (row.getWidth(), add.getRight() + 14);

    // The internal effect is embedded in its row; the plug-in's row expands to its knobs.
    EXPECT_NE (dynamic_cast<GainUI*> (gainRow->getEmbeddedView()), nullptr);
    clickOn (*lv2Row);
    // The expansion is animated, so the width can be checked only after the message loop has run
    // it to its end.
    ASSERT_TRUE (pumpUntil ([&] { return animationsDone (row); }, 10000));
    EXPECT_EQ (lv2Row->getWidth(), 250);
    EXPECT_GT (lv2Row->getNumParamSliders(), 0);
    EXPECT_TRUE (lv2Row->getParamSlider (0)->isVisible());
    EXPECT_EQ (add.getX(), lv2Row->getRight() + 14);

    // The frame around "add" is drawn in the raised-panel colour; the gap before it stays clear.
    const auto image = row.createComponentSnapshot (row.getLocalBounds(), false);
    // The frame's edge may fall on either of two neighbouring pixel columns, so the stronger alpha
    // of the two is taken. The column at -13 lies between the last item and the frame.
    const auto frameAlpha = juce::jmax (image.getPixelAt (add.getX() - 10, 100).getAlpha(),
                                        image.getPixelAt (add.getX() - 11, 100).getAlpha());
    EXPECT_GT (frameAlpha, 0);
    EXPECT_EQ (image.getPixelAt (add.getX() - 13, 100).getAlpha(), 0);
}

TEST (CollapsingRow, ItemWidthsAndShownControlsSurviveARebuild)
{
    defaultStyle();
    ChainMaster master;
    ListingHost chain (&master);
    EffectsHost other (&master);

    CollapsingRowUI row (&chain);
    row.setBounds (0, 0, 100, 200);
    ASSERT_EQ (row.getNumItems(), 3);

    // A click toggles the row, so reaching 250 shows that it was collapsed before. That open width
    // is the state that has to come back later.
    clickOn (*row.getItem (2));
    ASSERT_TRUE (pumpUntil ([&] { return animationsDone (row); }, 10000));
    ASSERT_EQ (row.getItem (2)->getWidth(), 250);

    auto* container = dynamic_cast<ControlsContainer*> (row.getItem (1));
    ASSERT_NE (container, nullptr);
    // Index 1 is the second name in the chain's list, and the container takes over the name of the
    // control it shows.
    container->setControlToView (1);
    ASSERT_EQ (container->getName(), "Tempo & Key");

    // Going to another chain and back builds the items anew, so the width and the control shown
    // have to be remembered outside them. Pointers fetched before this call must not be used after
    // it, which is why the container is looked up again.
    row.setEffectsHost (&other);
    EXPECT_EQ (row.getEffectsHost(), &other);
    row.setEffectsHost (&chain);

    ASSERT_EQ (row.getNumItems(), 3);
    EXPECT_EQ (row.getItem (2)->getWidth(), 250);
    container = dynamic_cast<ControlsContainer*> (row.getItem (1));
    ASSERT_NE (container, nullptr);
    EXPECT_EQ (container->getName(), "Tempo & Key");
    ASSERT_NE (container->getCurrentControl(), nullptr);
    EXPECT_EQ (container->getCurrentControl()->getName(), "Tempo & Key");
}

TEST (CollapsingRow, AddAppendsASlotAndAWideRowLeavesRoomForTheScrollBar)
{
    defaultStyle();
    ChainMaster master;
    EffectsHost chain (&master);
    juce::Component parent;
    parent.setSize (100, 200);
    CollapsingRowUI row (&chain);
    parent.addAndMakeVisible (row);
    row.setBounds (0, 0, 50, 120);

    // Read before the click, so that the expected numbers follow from the chain's own starting
    // size.
    const auto slots = chain.getNumEffects();
    // triggerClick() only posts a message; the slot is added once the message loop runs.
    row.getAddButton().triggerClick();
    pumpMessages (50);
    EXPECT_EQ (chain.getNumEffects(), slots + 1);
    // Two fixed items, the slots there were, and the new one. The last item must then show the
    // slot that was appended.
    ASSERT_EQ (row.getNumItems(), 2 + slots + 1);
    auto* added = dynamic_cast<EffectRowUI*> (row.getItem (row.getNumItems() - 1));
    ASSERT_NE (added, nullptr);
    EXPECT_EQ (added->getSlot(), chain.getPluginRef (slots).get());

    // Wider than its parent: the items give 8 pixels more to the viewport's scroll bar.
    for (int i = 0; i < 6; ++i)
        row.getAddButton().triggerClick();
    pumpMessages (50);
    ASSERT_GT (row.getWidth(), parent.getWidth());
    // Lays the items out again now that the row is known to be wider than its parent. The usual
    // margin of 2 plus 8 for the scroll bar leaves 120 - 10 = 110.
    row.resized();
    EXPECT_EQ (row.getItem (2)->getHeight(), 120 - 10);
}

TEST (CollapsingRow, ReleasingInsideTheWindowNeverTearsAnItemOff)
{
    defaultStyle();
    ChainMaster master;
    EffectsHost chain (&master);
    juce::Component window;
    window.setSize (2000, 400);
    CollapsingRowUI row (&chain);
    window.addAndMakeVisible (row);
    row.setBounds (0, 0, 100, 200);

    auto& item = *row.getItem (1);
    const juce::Point<float> from (5.0f, 5.0f), to (300.0f, 150.0f);
    // The last argument marks the mouse as having been dragged, so this release could tear the
    // item off; only its position inside the window prevents that.
    row.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), to, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                   &item, &item, juce::Time::getCurrentTime(), from, juce::Time::getCurrentTime(), 1, true));
    EXPECT_EQ (SettingsWindow::getNumWindowsOnDesktop(), 0);
    // The plain Component used as the window is not a TopLevelWindow, so the expected count is
    // zero.
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 0);
}

TEST (CollapsingRow, GoneChainLeavesTheRowAsItIs)
{
    defaultStyle();
    ChainMaster master;
    auto chain = std::make_unique<EffectsHost> (&master);
    CollapsingRowUI row (chain.get());
    row.setBounds (0, 0, 100, 200);
    const auto items = row.getNumItems();
    // The chain is destroyed while the row still shows it. The row must then report null instead
    // of a dangling pointer.
    chain.reset();

    EXPECT_EQ (row.getEffectsHost(), nullptr);
    // Rebuilding and clicking "add" both need a chain. With none, each must do nothing and leave
    // the existing items in place.
    row.rebuildRowItems();
    row.getAddButton().triggerClick();
    pumpMessages (50);
    EXPECT_EQ (row.getNumItems(), items);
}

//==============================================================================
TEST (ChainItems, TheChainHandsOutItsMixPanelContainerAndSlotRows)
{
    defaultStyle();
    ChainMaster master;
    EffectsHost chain (&master);

    // Index 0 is the mix panel, 1 the container and 2 + n the row of slot n. The only slot is at
    // index 2, so index 3 gives null. The unique_ptrs own the views and, being declared after the
    // chain, are destroyed before it.
    std::unique_ptr<juce::Component> mix (chain.getControlComp (0)), container (chain.getControlComp (1)),
                                     slotRow (chain.getControlComp (2)), missing (chain.getControlComp (3));
    EXPECT_NE (dynamic_cast<EffectsHost::EffectsMixUI*> (mix.get()), nullptr);
    EXPECT_NE (dynamic_cast<ControlsContainer*> (container.get()), nullptr);
    ASSERT_NE (dynamic_cast<EffectRowUI*> (slotRow.get()), nullptr);
    EXPECT_EQ (dynamic_cast<EffectRowUI*> (slotRow.get())->getSlot(), chain.getPluginRef (0).get());
    EXPECT_EQ (missing, nullptr);
    EXPECT_EQ (chain.getNumEffects(), 1);   // tearing a view off never grows the chain
}

//==============================================================================
TEST (EffectRowHook, ARowFollowsItsSlotFromOneInternalEffectToAnother)
{
    defaultStyle();
    ChainMaster master;
    auto& slot = master.slot (0);
    EffectRowUI effectRow (&slot);

    ASSERT_TRUE (loadInto (slot, nativeEntry (GAIN_TYPE)));
    pumpMessages (100);
    ASSERT_NE (dynamic_cast<GainUI*> (effectRow.getEmbeddedView()), nullptr);

    // The gain processor goes while the limiter takes its place: its view must go first.
    ASSERT_TRUE (loadInto (slot, nativeEntry (LIMITER_TYPE)));
    // Checked before any messages are pumped: the old view has to be gone as soon as the load
    // returns, while the new one is embedded only after the message loop has run.
    EXPECT_EQ (dynamic_cast<GainUI*> (effectRow.getEmbeddedView()), nullptr);
    pumpMessages (100);
    EXPECT_NE (dynamic_cast<LimiterUI*> (effectRow.getEmbeddedView()), nullptr);
    EXPECT_EQ (effectRow.getName(), slot.getEffect()->getName());
    EXPECT_TRUE (slot.isLoaded());   // the successor is not emptied with its predecessor's view
    // The count is shared by all rows. It must still be 1 after the swap, so the row was neither
    // dropped nor counted twice.
    EXPECT_EQ (EffectRowUI::getNumEmbeddingRows(), 1);
}

//==============================================================================
TEST (PadDetailsRow, FollowsTheFocusedChainUnlessLocked)
{
    defaultStyle();
    ChainMaster first, second;
    PadDetailsRow details (&first.chain());
    EXPECT_EQ (details.getName(), "details row ");
    EXPECT_EQ (details.getComponentID(), "Control8");
    EXPECT_EQ (details.getRow().getEffectsHost(), &first.chain());

    second.focus();
    // The row picks up a change of focus through the message loop, hence the polling.
    ASSERT_TRUE (pumpUntil ([&] { return details.getRow().getEffectsHost() == &second.chain(); }, 10000));
    EXPECT_EQ (details.getEffectsHost(), &second.chain());
    // The component ID keeps only letters, digits and underscores of the chain's name; "Pad 1 / A"
    // would end in "Pad1A".
    EXPECT_EQ (details.getComponentID(), "PadDetailsRow" + second.chain().getName().retainCharacters (
                                             "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"));

    details.getLockButton().triggerClick();
    // The click arrives as a message. The lock must be on before the focus moves, or the row would
    // still follow it.
    ASSERT_TRUE (pumpUntil ([&] { return details.getLockButton().getToggleState(); }));
    first.focus();
    // Nothing is expected to happen, so there is no condition to poll for; the test waits a fixed
    // time and then checks that the chain is unchanged.
    pumpMessages (400);
    EXPECT_EQ (details.getRow().getEffectsHost(), &second.chain());

    // Unlocked, it follows again once the focus moves to another chain.
    details.getLockButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! details.getLockButton().getToggleState(); }));
    // The first chain got the focus while the row was locked. It has to lose it here, so that
    // focusing it again below is a real change.
    second.focus();
    pumpMessages (200);
    first.focus();
    EXPECT_TRUE (pumpUntil ([&] { return details.getRow().getEffectsHost() == &first.chain(); }, 10000));
}

TEST (PadDetailsRow, TheStripInsideTakesClicksAndDropsLoadKnownPlugins)
{
    defaultStyle();
    ChainMaster master;
    EffectsHost chain (&master);
    PadDetailsRow details (&chain);
    details.setBounds (0, 0, 600, 150);
    details.setVisible (true);

    // The strip's own button is reachable under the mouse, through the row and its viewport.
    auto& add = details.getRow().getAddButton();
    // The button's centre is converted to the outer row's coordinates, because getComponentAt()
    // searches down from there through visible children only.
    const auto centre = details.getLocalPoint (&add, add.getLocalBounds().getCentre());
    EXPECT_EQ (details.getComponentAt (centre), &add);
    EXPECT_TRUE (details.keyPressed (juce::KeyPress ('a'), &details));

    // A drag described as "component" is accepted as a drag source, yet dropping it must leave
    // slot 0 empty, since the text identifies no plug-in.
    const juce::DragAndDropTarget::SourceDetails component ("component", &details, {});
    EXPECT_TRUE (details.isInterestedInDragSource (component));
    details.itemDropped (component);
    pumpMessages (100);
    EXPECT_FALSE (chain.getPluginRef (0)->isLoaded());

    const juce::DragAndDropTarget::SourceDetails gain (nativeEntry (GAIN_TYPE).createIdentifierString(), &details, {});
    details.itemDropped (gain);
    // The drop returns before the plug-in is loaded, so the slot is polled, with a generous limit
    // of a minute.
    EXPECT_TRUE (pumpUntil ([&] { return chain.getPluginRef (0)->isLoaded(); }, 60000));
}

//==============================================================================
TEST (ControlsView, StacksOneContainerPerNamedControlOfTheChain)
{
    defaultStyle();
    ChainMaster master;
    ListingHost listing (&master);
    // The reference-counted Ptr keeps the referencer alive while the view, which is given a raw
    // pointer, uses it.
    EffectsReferencer::Ptr referencer (new EffectsReferencer (&listing));

    ControlsView view (referencer.get());
    view.setSize (300, 400);
    EXPECT_EQ (view.getName(), "controls view");
    ASSERT_EQ (view.getNumContainers(), 2);

    const char* names[] = { "Mixing", "Tempo & Key" };
    int y = 0;
    for (int j = 0; j < 2; ++j)
    {
        auto* c = view.getContainer (j);
        EXPECT_EQ (c->getName(), names[j]) << j;
        ASSERT_NE (c->getCurrentControl(), nullptr);
        // Each container leaves 5 pixels at both sides, 300 - 2 * 5 = 290, and starts 5 below the
        // one before. The height is read from the container itself, so this line checks only its
        // position and width.
        EXPECT_EQ (c->getBounds(), juce::Rectangle<int> (5, y, 290, c->getHeight())) << j;
        y += c->getHeight() + 5;
    }
    EXPECT_EQ (view.getContainer (1)->getHeight(), 20);

    // A plain chain lists no controls: the containers of the last chain are hidden.
    referencer->setEffectsHost (&master.chain());
    pumpMessages (100);
    for (int j = 0; j < view.getNumContainers(); ++j)
        EXPECT_FALSE (view.getContainer (j)->isVisible()) << j;

    ControlsView plain (EffectsReferencer::Ptr (new EffectsReferencer (&master.chain())).get());
    EXPECT_EQ (plain.getNumContainers(), 0);
}

} // namespace chainRowViewsTest

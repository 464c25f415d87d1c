// The views that follow a processor's modulator slots: the toolbar strip, the modulation
// panel and the synthesizer's modulator row, each reconciled with the real slot list.

#include "ModUITestSupport.h"

#include "ui/modulation/AutoModLayout.h"
#include "ui/modulation/BlankModUI.h"
#include "framework/ChainTestSupport.h"
#include "ui/modulation/ModPainting.h"
#include "ui/modulation/ModRow.h"
#include "ui/modulation/ModToolbar.h"
#include "ui/modulation/WaveGenModUI.h"
#include "ui/style/CustomMenuItem.h"

namespace modulationViewsTest
{
using namespace lumenara::test;

using Toolbar = ModUITest;

TEST_F (Toolbar, AStripFortyFiveHighFitsTwoTilesAfterTheRecorder)
{
    // An empty slot gets a tile like the others, so there are three tiles for two places.
    setSlots ({ AutoMod::LFO, AutoMod::ADSR, AutoMod::NONE });
    ModToolbar toolbar (&processor);
    toolbar.setSize (430, 45);
    toolbar.rebuildEditors();

    EXPECT_EQ (toolbar.getRecorder().getBounds(), juce::Rectangle<int> (0, 22, 80, 22));
    ASSERT_EQ (toolbar.getNumTiles(), 3);
    EXPECT_EQ (toolbar.getTile (0)->getX(), 84);
    EXPECT_TRUE (toolbar.getTile (1)->isVisible());
    // The third tile exists but is hidden. With a tile still to come, the strip offers the next
    // button and hides the add button.
    EXPECT_FALSE (toolbar.getTile (2)->isVisible());
    EXPECT_TRUE (toolbar.getNextButton().isVisible());
    EXPECT_FALSE (toolbar.getAddButton().isVisible());

    // Too narrow for any tile: only the recorder is placed.
    const auto before = toolbar.getTile (0)->getBounds();
    // The recorder still takes the lower half of the height, now 30 of 60, while the tiles keep
    // the bounds of the last layout that had room for them.
    toolbar.setSize (200, 60);
    EXPECT_EQ (toolbar.getRecorder().getBounds(), juce::Rectangle<int> (0, 30, 80, 30));
    EXPECT_EQ (toolbar.getTile (0)->getBounds(), before);
}

TEST_F (Toolbar, NextAdvancesOnlyWhileFiveMoreSlotsFollow)
{
    setSlots ({ AutoMod::LFO, AutoMod::LFO, AutoMod::LFO, AutoMod::LFO, AutoMod::LFO, AutoMod::LFO });
    ModToolbar toolbar (&processor);
    toolbar.setSize (430, 45);
    toolbar.rebuildEditors();

    // From slot 0 five slots follow, so the strip moves on. From slot 1 only four do, and the
    // second click leaves it there.
    toolbar.getNextButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (toolbar.getFirstVisible(), 1);
    toolbar.getNextButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (toolbar.getFirstVisible(), 1);
}

TEST_F (Toolbar, TheTypeMenuOffersSixKindsAndChoosingWaitsForTheProcessor)
{
    const auto menu = ModToolbar::buildTypeMenu();
    juce::StringArray labels, titles;
    juce::Array<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        // Rows drawn by the style: the short label beside the icon, the item's title for
        // screen readers.
        const auto* row = dynamic_cast<const CustomMenuItem*> (it.getItem().customComponent.get());
        // A row of another type yields an empty label, so the comparison below fails instead of
        // the loop dereferencing null.
        labels.add (row != nullptr ? row->getText() : juce::String());
        titles.add (it.getItem().text);
        ids.add (it.getItem().itemID);
    }
    EXPECT_EQ (labels, juce::StringArray ({ "LFO", "ADSR", "Step Seq", "Curve", "Meta", "Env Follower" }));
    EXPECT_EQ (titles, juce::StringArray ({ "LFO Mod", "ADSR Mod", "Step Mod", "Curve Mod", "Meta Mod", "Envelope Mod" }));
    // The id is the kind passed to the callback and does not follow the menu's order. None is 0,
    // which is the result of a dismissed menu.
    EXPECT_EQ (ids, juce::Array<int> ({ 1, 3, 4, 6, 5, 2 }));

    setSlots ({ AutoMod::NONE });
    ModToolbar toolbar (&processor);
    toolbar.setSize (430, 45);
    toolbar.rebuildEditors();
    // Kept through the replacement, so the later check compares two live objects and not a reused
    // address.
    auto placeholder = mod (0);

    myMenuCallback (0, placeholder);     // dismissed
    EXPECT_EQ (placeholder->getType(), AutoMod::NONE);
    // The callback leaves the slot alone: the same placeholder is still in it afterwards. The next
    // rebuildEditors puts a new LFO in its place and points the tile at it.
    myMenuCallback (AutoMod::LFO, placeholder);
    EXPECT_EQ (mod (0), placeholder);

    toolbar.rebuildEditors();
    EXPECT_EQ (mod (0)->getType(), AutoMod::LFO);
    EXPECT_NE (mod (0), placeholder);
    EXPECT_EQ (toolbar.getTile (0)->mod, mod (0));
}

TEST_F (Toolbar, TheTopRightCornerOpensEmptiesOrRemoves)
{
    setSlots ({ AutoMod::LFO, AutoMod::NONE });
    ModToolbar toolbar (&processor);
    int opened = -1;
    toolbar.onShowPanel = [&opened] (int slot) { opened = slot; };
    toolbar.setSize (430, 45);
    toolbar.rebuildEditors();

    // Presses 5 pixels inside the tile's top right corner. The event is made on the tile but
    // handed to the toolbar, which works out the slot from it.
    auto corner = [&toolbar] (int i)
    {
        auto* tile = toolbar.getTile (i);
        toolbar.mouseDown (pressOn (*tile, { (float) tile->getWidth() - 5.0f, 5.0f }));
    };

    // What the corner does depends on the slot: an enabled modulator opens its panel, a disabled
    // one is emptied, and an empty slot is removed. A modulator in use therefore cannot be lost
    // with one press.
    corner (0);
    EXPECT_EQ (opened, 0);

    corner (1);   // the empty slot goes
    EXPECT_EQ (processor.getNumMods(), 1);

    mod (0)->enabled = false;
    corner (0);   // a disabled LFO is emptied
    EXPECT_EQ (mod (0)->getType(), AutoMod::NONE);
    ASSERT_EQ (toolbar.getNumTiles(), 1);

    // The top-left corner switches the modulator.
    processor.setMod (0, AutoMod::LFO);
    // Without this the tile would still refer to the emptied slot's modulator and not to the new
    // LFO that is checked below.
    toolbar.rebuildEditors();
    toolbar.mouseDown (pressOn (*toolbar.getTile (0), { 5.0f, 5.0f }));
    EXPECT_FALSE (mod (0)->enabled.load());
    toolbar.mouseDown (pressOn (*toolbar.getTile (0), { 5.0f, 5.0f }));
    EXPECT_TRUE (mod (0)->enabled.load());
}

TEST_F (Toolbar, ATilePaintsInItsModulatorsColour)
{
    setSlots ({ AutoMod::LFO, AutoMod::NONE });
    ModToolbar toolbar (&processor);
    toolbar.setSize (430, 45);
    toolbar.rebuildEditors();

    auto* tile = toolbar.getTile (0);
    ASSERT_TRUE (tile->getToggleState());
    const auto image = snapshot (*tile);
    // Only brightness and saturation are fixed, so the hue has to come from the modulator's own
    // colour.
    const auto expected = mod (0)->colour.withBrightness (0.4f).withSaturation (0.6f);
    EXPECT_TRUE (coloursClose (image.getPixelAt (tile->getWidth() - 8, tile->getHeight() - 4), expected, 3));

    auto* empty = toolbar.getTile (1);
    const auto emptyImage = snapshot (*empty);
    // An empty slot is dimmed twice: brightness 0.2 * 0.6 = 0.12 and saturation 0.3 * 0.6 = 0.18.
    const auto dim = mod (1)->colour.withBrightness (0.2f).withSaturation (0.3f).withMultipliedSaturation (0.6f).withMultipliedBrightness (0.6f);
    EXPECT_TRUE (coloursClose (emptyImage.getPixelAt (empty->getWidth() - 8, empty->getHeight() - 4), dim, 3));
}

//==============================================================================
using Panel = ModUITest;

TEST_F (Panel, AtItsFirstSizeTwoTabsAndTheRightColumn)
{
    setSlots ({ AutoMod::LFO, AutoMod::ADSR });
    AutoModLayout panel (&processor, 0);
    panel.rebuildEditors();

    // The right column is 70 wide, or as wide as the widest name needs ("SettingsOnly" here):
    // 86, so a = 344 fits four tabs and becomes 340, at a pitch of 340/4 - 22/4.
    auto& chooser = panel.getParamChooser();
    // The positions below depend on this width, which comes from the longest parameter name.
    // Stopping here shows a different text width as the cause, instead of a row of wrong bounds.
    ASSERT_EQ (chooser.getWidthNeeded(), 82);
    ASSERT_EQ (panel.getNumTabs(), 2);
    EXPECT_EQ (panel.getTab (0)->getBounds(), juce::Rectangle<int> (0, 0, 78, 21));
    // The pitch is 85 - 5.5 = 79.5, so the second tab starts at 79 after rounding down and the add
    // button, two pitches along, at 159.
    EXPECT_EQ (panel.getTab (1)->getBounds(), juce::Rectangle<int> (79, 0, 78, 21));
    EXPECT_EQ (panel.getAddButton().getBounds(), juce::Rectangle<int> (159, 0, 20, 20));
    EXPECT_EQ (panel.getEditor (0)->getBounds(), juce::Rectangle<int> (4, 28, 332, 174));
    EXPECT_EQ (chooser.getBounds(), juce::Rectangle<int> (344, 4, 82, 20));
    EXPECT_EQ (panel.getAmountSlider().getBounds(), juce::Rectangle<int> (344, 28, 20, 178));
    // The knob ends at 426, flush with the chooser above it, which spans 344 to 426.
    EXPECT_EQ (panel.getParamKnob().getBounds(), juce::Rectangle<int> (406, 28, 20, 178));

    EXPECT_NE (dynamic_cast<WaveGenModUI*> (panel.getEditor (0)), nullptr);
    EXPECT_TRUE (panel.getEditor (0)->isVisible());
    EXPECT_FALSE (panel.getEditor (1)->isVisible());
}

TEST_F (Panel, WideningUntilEveryTabFitsShowsThemAllWithoutPageButtons)
{
    setSlots ({ AutoMod::LFO, AutoMod::LFO, AutoMod::LFO, AutoMod::LFO, AutoMod::LFO, AutoMod::LFO });
    AutoModLayout panel (&processor, 0);
    panel.rebuildEditors();

    // Six tabs do not fit the first width, so the panel has pages. One step on hides tab 0, which
    // is the state the widening has to undo.
    ASSERT_TRUE (panel.getNextButton().isVisible());
    panel.getNextButton().triggerClick();
    pumpMessages (20);
    ASSERT_TRUE (panel.getPrevButton().isVisible());
    ASSERT_FALSE (panel.getTab (0)->isVisible());

    // Once every tab fits, the page position has to go back to the start: the previous button is
    // gone, so nothing else could bring tab 0 back.
    panel.setSize (800, 210);
    EXPECT_FALSE (panel.getPrevButton().isVisible());
    EXPECT_FALSE (panel.getNextButton().isVisible());
    EXPECT_TRUE (panel.getAddButton().isVisible());
    for (int i = 0; i < panel.getNumTabs(); ++i)
        EXPECT_TRUE (panel.getTab (i)->isVisible()) << i;
    EXPECT_EQ (panel.getTab (0)->getX(), 0);
}

TEST_F (Panel, OpeningOnAParameterMakesItTheLastTouched)
{
    setSlots ({ AutoMod::LFO });
    AutoModLayout panel (&processor, 2);
    // The tie works both ways: the panel announces the parameter it opens on, and later follows
    // whichever one was touched last. Both happen through the message loop, so the test waits for
    // them.
    EXPECT_TRUE (pumpUntil ([this] { return shared->lastTouchedParam.get() == &param (2); }));

    shared->lastTouchedParam = &param (1);
    EXPECT_TRUE (pumpUntil ([&panel] { return panel.getParamIndex() == 1; }));
    EXPECT_EQ (panel.getParamKnob().getMidiParam(), &param (1));
}

TEST_F (Panel, TheFocusWrapsAndTheAmountSliderWritesTheFocusedSlot)
{
    setSlots ({ AutoMod::LFO, AutoMod::ADSR, AutoMod::META });
    AutoModLayout panel (&processor, 0);
    panel.rebuildEditors();

    // An index beyond the last slot wraps around: 7 modulo 3 slots is 1.
    panel.setFocusedMod (7);
    EXPECT_EQ (panel.getFocusedMod(), 1);
    EXPECT_TRUE (panel.getTab (1)->getToggleState());

    panel.getAmountSlider().setValue (-50.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (amount (0, 1), -0.5f);
    EXPECT_FLOAT_EQ (amount (0, 0), 0.0f);
}

TEST_F (Panel, APanelOnNoParameterShowsNoneAndWritesNoAmount)
{
    setSlots ({ AutoMod::LFO });
    // Index 99 lies beyond the processor's parameters. The knob still gets a parameter object,
    // named "none", so it has something to show and no null to handle.
    AutoModLayout panel (&processor, 99);
    panel.rebuildEditors();
    pumpMessages (50);

    ASSERT_NE (panel.getParamKnob().getMidiParam(), nullptr);
    EXPECT_EQ (panel.getParamKnob().getMidiParam()->getName (10), "none");
    // No real parameter is selected, so the amount has nowhere to go. The loop checks them all,
    // since a wrong fallback could write to a different one.
    panel.getAmountSlider().setValue (70.0, juce::sendNotificationSync);
    for (int p = 0; p < processor.getNumParams(); ++p)
        EXPECT_FLOAT_EQ (amount (p, 0), 0.0f);
}

TEST_F (Panel, TheFocusedTabSwitchesEmptiesAndRemoves)
{
    setSlots ({ AutoMod::LFO, AutoMod::ADSR });
    AutoModLayout panel (&processor, 0);
    panel.rebuildEditors();

    auto press = [&panel] (bool left)
    {
        // Looks the focused tab up on each press, because rebuilding or removing a slot can change
        // which tab that is.
        auto* tab = panel.getTab (panel.getFocusedMod());
        panel.mouseDown (pressOn (*tab, { left ? 3.0f : (float) tab->getWidth() - 3.0f, 10.0f }));
    };

    press (true);
    EXPECT_FALSE (mod (0)->enabled.load());
    press (true);
    EXPECT_TRUE (mod (0)->enabled.load());

    press (false);   // an active modulator: the right square does nothing
    EXPECT_EQ (mod (0)->getType(), AutoMod::LFO);

    // The modulator was switched on again above, so it has to be disabled before the right square
    // will empty it.
    press (true);
    press (false);
    EXPECT_EQ (mod (0)->getType(), AutoMod::NONE);

    panel.rebuildEditors();
    EXPECT_NE (dynamic_cast<BlankModUI*> (panel.getEditor (0)), nullptr);
    // The right square on an empty slot removes it, and the ADSR moves down from slot 1 to slot 0.
    press (false);
    EXPECT_EQ (processor.getNumMods(), 1);
    EXPECT_EQ (mod (0)->getType(), AutoMod::ADSR);
}

TEST_F (Panel, AKindChosenInTheEditorReplacesTheSlotAndItsEditor)
{
    setSlots ({ AutoMod::NONE });
    processor.setAsMasterProcessor (true);
    processor.prepareToPlay (44100.0, 441);
    ASSERT_TRUE (waitUntilLoaded (processor));
    AutoModLayout panel (&processor, 0);
    panel.rebuildEditors();

    auto* chooser = dynamic_cast<BlankModUI*> (panel.getEditor (0));
    ASSERT_NE (chooser, nullptr);
    // The chooser pointer is not used after this click, because the panel is going to replace that
    // editor.
    chooser->getButton (2)->triggerClick();   // "lfo"

    // The processor's next block announces the new kind; the panel then replaces the slot.
    EXPECT_TRUE (pumpUntil ([this, &panel]
    {
        // The choice is only announced when a block is processed, so each poll runs one and then
        // looks for the new editor.
        runBlocks (processor, 1);
        return dynamic_cast<WaveGenModUI*> (panel.getEditor (0)) != nullptr;
    }, 5000));
    EXPECT_EQ (mod (0)->getType(), AutoMod::LFO);
}

//==============================================================================
using Row = ModUITest;

TEST_F (Row, PinnedContainersAreCentredAtFullWidth)
{
    setSlots ({ AutoMod::LFO, AutoMod::ADSR, AutoMod::META });
    ModRow row (&processor);
    row.setSize (950, 200);
    row.rebuildEditors();
    // The containers move to their places over time, so the test waits until the last one has
    // arrived.
    pumpUntil ([&row] { return row.getNumContainers() == 3 && row.getContainer (2)->getX() == 591; }, 3000);

    ASSERT_EQ (row.getNumContainers(), 3);
    // Three containers of 250 with a gap of 2 after each, plus the add button's 20, take 776. The
    // 174 pixels left over are split evenly, which puts the first at 87.
    const int xs[] = { 87, 339, 591 };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (row.getContainer (i)->getBounds(), juce::Rectangle<int> (xs[i], 0, 250, 200)) << i;
    EXPECT_EQ (row.getAddButton().getBounds(), juce::Rectangle<int> (843, 0, 20, 200));
}

// Checks the layout as a plain calculation on pins, focus and row width, with no components or
// animation. A focus of -1 means that no container is focused.
TEST (RowLayout, EveryContainerFitsTheRowWideOnesNarrowingFirstThenTheLastPinnedShowingNarrow)
{
    struct Case
    {
        const char* what;
        std::vector<bool> pinned;
        int focused, rowWidth;
        std::vector<int> widths;
        // True only for a pinned container that has to show narrow. An unpinned one is narrow by
        // choice and stays false, as the fifth case shows.
        std::vector<bool> squeezed;
    };

    const std::vector<bool> no3 (3, false), no5 (5, false);
    const Case cases[] = {
        { "three pinned fit at full width", { true, true, true }, -1, 950, { 250, 250, 250 }, no3 },
        { "four pinned narrow together", { true, true, true, true }, -1, 950, { 230, 230, 230, 230 }, std::vector<bool> (4, false) },
        { "five pinned: the last shows narrow", std::vector<bool> (5, true), -1, 950, { 205, 205, 205, 205, 100 },
          { false, false, false, false, true } },
        { "five pinned, the last focused: the one before it shows narrow", std::vector<bool> (5, true), 4, 950,
          { 205, 205, 205, 100, 205 }, { false, false, false, true, false } },
        { "unpinned ones stay narrow and leave room", { true, false, true, false, false }, -1, 950, { 250, 100, 250, 100, 100 }, no5 },
        { "a wider row keeps the full width", { true, true, true, true }, -1, 1100, { 250, 250, 250, 250 }, std::vector<bool> (4, false) },
    };

    for (const auto& c : cases)
    {
        const auto layout = ModRow::layOut (c.pinned, c.focused, c.rowWidth);
        EXPECT_EQ (layout.widths, c.widths) << c.what;
        EXPECT_EQ (layout.squeezed, c.squeezed) << c.what;
    }

    // However many slots, none goes below the narrow width: what does not fit the row then
    // scrolls, the focused one wide, the others narrow.
    for (const auto n : { 8, 9, 12, 27, 64 })
    {
        // Slot 0 is focused. With eight slots the seven narrow ones take 7 * 102 = 714, which
        // leaves 930 - 714 - 2 = 214 for it. With nine only 112 would be left, so the row scrolls
        // and gives it the full width.
        const auto layout = ModRow::layOut (std::vector<bool> ((size_t) n, true), 0, 950);
        auto total = ModRow::addButtonWidth;
        for (const auto w : layout.widths)
            total += w + ModRow::gap;
        EXPECT_EQ (layout.scrolls, total > 950) << n;
        EXPECT_EQ (layout.scrolls, n >= 9) << n;   // eight fit, the focused one at 214
        EXPECT_GE (layout.widths[0], ModRow::narrowestWide) << n;
        for (const auto w : layout.widths)
            EXPECT_GE (w, ModRow::narrowWidth) << n;
        if (layout.scrolls)
        {
            EXPECT_EQ (layout.widths[0], ModRow::wideWidth) << n;
            EXPECT_EQ (layout.widths.back(), ModRow::narrowWidth) << n;
        }
    }
}

TEST_F (Row, ManySlotsScrollEachWithItsTitleAndSwitchesClearAndPlusGreysAtTheLimit)
{
    // As many slots as the user had made, in a row as wide as the synthesizer's.
    processor.setNumMods (27);
    for (int i = 0; i < 27; ++i)
        processor.setMod (i, i % 2 == 0 ? AutoMod::ADSR : AutoMod::CURVE);

    ModRow row (&processor);
    row.setSize (950, 146);
    row.rebuildEditors();
    ASSERT_EQ (row.getNumContainers(), 27);
    // Bounds mean little while containers are still moving, so everything below waits for the
    // animations to end.
    ASSERT_TRUE (pumpUntil ([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); }, 3000));

    auto& viewport = row.getViewport();
    EXPECT_GT (viewport.getViewedComponent()->getWidth(), viewport.getViewWidth());
    EXPECT_TRUE (viewport.getHorizontalScrollBar().isVisible());
    // The add button stands outside the scrolled area at the row's right end, so it can be reached
    // at any scroll position.
    EXPECT_EQ (row.getAddButton().getBounds(), juce::Rectangle<int> (950 - ModRow::addButtonWidth, 0, ModRow::addButtonWidth, 146));
    EXPECT_TRUE (row.getAddButton().isEnabled());

    for (int i = 0; i < row.getNumContainers(); ++i)
    {
        auto& c = *row.getContainer (i);
        EXPECT_GE (c.getWidth(), ModRow::narrowWidth) << i;
        EXPECT_LE (c.getBottom(), viewport.getViewHeight()) << i;   // above the scroll bar

        // The switches stand apart, and the title clears them.
        EXPECT_FALSE (c.ioButton.getBounds().intersects (c.lockButton.getBounds())) << i;
        EXPECT_FALSE (c.lockButton.getBounds().intersects (c.linkButton.getBounds())) << i;
        // Rebuilds the title's box from the font and label used for tiles: centred on the
        // container, 12 high, and only as wide as the text.
        const auto titleWidth = ModPainting::tileLabelFont().getStringWidthFloat (ModPainting::kindLabel (c.mod->getType(), true));
        const juce::Rectangle<float> title ((float) c.getWidth() / 2.0f - titleWidth / 2.0f, (float) c.getTitleTop(), titleWidth, 12.0f);
        for (auto* b : { &c.ioButton, &c.lockButton, &c.linkButton, &c.loadButton })
            EXPECT_FALSE (title.intersects (b->getBounds().toFloat())) << i << " " << b->getName();
    }

    // Scrolled to its end, the row shows the last container whole.
    viewport.setViewPosition (viewport.getViewedComponent()->getWidth(), 0);
    // Container bounds are relative to the scrolled content, so they are compared with the view
    // position and not with the viewport's own bounds.
    const auto last = row.getContainer (26)->getBounds();
    EXPECT_TRUE (juce::Rectangle<int> (viewport.getViewPositionX(), 0, viewport.getViewWidth(), viewport.getViewHeight()).contains (last));

    // "+" adds until the processor holds no more, bringing each new slot into view, and is greyed then.
    viewport.setViewPosition (0, 0);
    row.getAddButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return row.getNumContainers() == 28; }, 3000));
    ASSERT_TRUE (pumpUntil ([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); }, 3000));
    const auto added = row.getContainer (27)->getBounds();
    EXPECT_GE (added.getX(), viewport.getViewPositionX());
    EXPECT_LE (added.getRight(), viewport.getViewPositionX() + viewport.getViewWidth());

    // Stops one short of the limit, so the click that follows is the one that reaches it and greys
    // the button.
    while (processor.getNumMods() < InternalPlugin::maxModSlots - 1)
        processor.addMod (AutoMod::NONE);
    row.getAddButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return row.getNumContainers() == InternalPlugin::maxModSlots; }, 3000));
    EXPECT_FALSE (row.getAddButton().isEnabled());
    // A click on the greyed button has to leave the count at the limit.
    row.getAddButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (processor.getNumMods(), InternalPlugin::maxModSlots);

    // A few slots again: the row fits, centred, without a bar; "+" is offered again.
    processor.setNumMods (3);
    row.rebuildEditors();
    EXPECT_FALSE (viewport.getHorizontalScrollBar().isVisible());
    // The row was scrolled along before. Without a bar, a position left over from then could not
    // be scrolled back.
    EXPECT_EQ (viewport.getViewPositionX(), 0);
    EXPECT_TRUE (row.getAddButton().isEnabled());
}

TEST_F (Row, AStateWithMoreSlotsThanTheRowShowsComesBackWhole)
{
    processor.setNumMods (40);
    for (int i = 0; i < 40; ++i)
        processor.setMod (i, AutoMod::LFO);
    // An amount on the very last slot shows that the saved state covers the links of all 40 slots
    // as well as their kinds.
    param (0).getParam()->setModScalar (39, 0.25f);
    const auto state = stateOf (processor);

    ScaleProcessor restored;
    restoreState (restored, state);
    ASSERT_EQ (restored.getNumMods(), 40);
    EXPECT_EQ (restored.getMod (39)->getType(), AutoMod::LFO);
    EXPECT_FLOAT_EQ (restored.getControlParameter (0)->getParam()->getModScalar (39), 0.25f);

    ModRow row (&restored);
    row.setSize (950, 146);
    row.rebuildEditors();
    EXPECT_EQ (row.getNumContainers(), 40);
}

TEST_F (Row, AnUnpinnedContainerShrinksOnceAnotherIsFocused)
{
    setSlots ({ AutoMod::LFO, AutoMod::ADSR });
    ModRow row (&processor);
    row.setSize (950, 200);
    row.rebuildEditors();

    auto* first = row.getContainer (0);
    // Unpinning does not shrink the container yet, because it still has the focus. It narrows only
    // when the press below moves the focus to the other one.
    first->lockButton.triggerClick();
    pumpMessages (20);
    EXPECT_FALSE (first->isPinned());
    EXPECT_EQ (row.getFocusedMod(), mod (0).get());

    row.mouseDown (pressOn (*row.getContainer (1), { 100.0f, 100.0f }));
    // The width changes over several animation steps. Once narrow, the container hides its editor.
    EXPECT_TRUE (pumpUntil ([first] { return first->getWidth() == ModRow::narrowWidth; }, 3000));
    EXPECT_FALSE (first->editor->isVisible());
}

TEST_F (Row, LoadEmptiesADisabledModulatorAndRemovesAnEmptySlot)
{
    setSlots ({ AutoMod::LFO, AutoMod::ADSR });
    ModRow row (&processor);
    row.setSize (950, 200);
    row.rebuildEditors();
    // Held to prove identity later: the ADSR has to move to slot 0 as the same object, since a new
    // one would have lost its settings.
    auto adsr = mod (1);

    mod (0)->enabled = false;
    // The button works in two steps: the first click empties the disabled modulator and leaves a
    // blank editor, the second removes the slot itself.
    row.getContainer (0)->loadButton.triggerClick();
    pumpMessages (20);
    EXPECT_EQ (mod (0)->getType(), AutoMod::NONE);
    EXPECT_NE (dynamic_cast<BlankModUI*> (row.getContainer (0)->editor.get()), nullptr);

    row.getContainer (0)->loadButton.triggerClick();
    pumpMessages (20);
    row.rebuildEditors();
    ASSERT_EQ (processor.getNumMods(), 1);
    ASSERT_EQ (row.getNumContainers(), 1);
    // The remaining modulator keeps its settings: it is shown, not rebuilt.
    EXPECT_EQ (mod (0), adsr);
    EXPECT_EQ (row.getContainer (0)->mod, adsr);
}

TEST_F (Row, LinkingFromAContainer)
{
    setSlots ({ AutoMod::LFO });
    ModRow row (&processor);
    row.setSize (950, 200);
    row.rebuildEditors();
    VQ_Slider knob (&param (1));

    auto* container = row.getContainer (0);
    container->linkButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (shared->linkMode);
    // The container hears the press on a knob elsewhere, as a toolbar tile does, and links its own
    // slot to the parameter found through the event's component.
    container->mouseDown (pressOn (knob, { 2.0f, 2.0f }));
    EXPECT_FLOAT_EQ (amount (1, 0), 1.0f);
    EXPECT_FALSE (shared->linkMode);
}

} // namespace modulationViewsTest

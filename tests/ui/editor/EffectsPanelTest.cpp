// The view of one effects-chain slot: its selector menu and what a pick does to a real chain,
// its three layouts, and its painting; and the knob column of an internal processor.

#include "ui/editor/EffectsPanel.h"
#include "ui/editor/InternalPluginPanel.h"

#include "framework/InternalPluginType.h"
#include "framework/NativePlugins.h"
#include "framework/ChainTestSupport.h"
#include "framework/FrameworkTestProcessors.h"
#include "EditorTestSupport.h"

namespace effectsPanelTest
{
using namespace lumenara::test;

namespace
{
    // Drives one slot's panel, its selector menu and the internal knob column against a real
    // chain, and reads back bounds, names, parameter values and pixels. Menu tests never open a
    // menu: they flatten the built PopupMenu into a list and hand an entry's id to myMenuCallback.
    // Loading and removing take effect through the message loop, so tests pump messages before
    // looking at the slot or panel. The sort order is static and outlives a fixture, so tests that
    // depend on it set it first, and the one that changes it puts it back.
    struct MenuEntry
    {
        juce::String text;
        // Stays 0 for a submenu's heading, which flatten() records without an id.
        int id = 0;
        bool ticked = false;
        // Text of the submenu directly around the entry, empty at the top level. Deeper nesting
        // keeps the nearest heading, not a path.
        juce::String parent;
    };

    // Walks the menu depth first, so a heading comes right before its own children and the list
    // keeps the order seen on screen. Separators are dropped, which lets a test count entries back
    // from the end.
    std::vector<MenuEntry> flatten (const juce::PopupMenu& menu, const juce::String& parent = {})
    {
        std::vector<MenuEntry> entries;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.subMenu != nullptr)
            {
                entries.push_back ({ item.text, 0, false, parent });
                for (auto& e : flatten (*item.subMenu, item.text))
                    entries.push_back (e);
            }
            else if (! item.isSeparator)
                entries.push_back ({ item.text, item.itemID, item.isTicked, parent });
        }
        return entries;
    }

    // Gives the first entry in menu order whose text matches exactly, or null if there is none.
    // Headings take part in the search too.
    const MenuEntry* find (const std::vector<MenuEntry>& entries, const juce::String& text)
    {
        for (auto& e : entries)
            if (e.text == text)
                return &e;
        return nullptr;
    }

    /** A master with an effects chain, and a panel on its first slot. */
    struct PanelFixture
    {
        // The body runs after the members are built, so the panel already exists when the style is
        // set.
        PanelFixture() { defaultStyle(); }

        // Must stay the first member: the panel and the slot reference are initialised from it,
        // and being destroyed last it outlives the panel.
        ChainMaster master;
        EffectPanel panel { master.chain().getPluginRef (0) };
        // The same first slot the panel shows, so a test can change it here and watch the panel
        // follow.
        PluginReferencer& slot = master.slot (0);
    };
}

//==============================================================================
TEST (EffectSelector, EmptySlotReadsEffectAndDisablesTheSlotButtons)
{
    PanelFixture f;
    EXPECT_EQ (f.panel.getSelector().getDisplayedText(), "Effect");
    EXPECT_FALSE (f.panel.getPowerButton().isEnabled());
    EXPECT_FALSE (f.panel.getViewButton().isEnabled());
    EXPECT_FALSE (f.panel.getPresetsButton().isEnabled());

    // A selector without any slot is a case of its own: it shows a dash, not the "Effect" of a
    // slot that is merely empty.
    EffectSelector noSlot (nullptr);
    EXPECT_EQ (noSlot.getDisplayedText(), " - ");
}

TEST (EffectSelector, MenuListsEveryInternalEffectTheFactoryBuildsThenManageAndSort)
{
    PanelFixture f;
    // The expected parent below is the manufacturer's group, and "Manufacturer" must be the ticked
    // order, so the static sort order is fixed before the menu is built.
    PluginReferencer::setSortBy (juce::KnownPluginList::sortByManufacturer);
    const auto entries = flatten (f.panel.getSelector().buildMenu());

    for (const auto& [name, type] : NativePlugins::getEntries())
    {
        const auto* e = find (entries, name);
        ASSERT_NE (e, nullptr) << name;
        EXPECT_EQ (e->parent, "Harrowmint Software") << name;
        // Building every listed type catches an entry that was added to the list without the
        // factory knowing how to make it.
        EXPECT_NE (InternalPlugin::CreatePluginInstance (type), nullptr) << name << " is listed but cannot be built";
    }

    // The tail: the plug-in list manager, then the sort order with the current one ticked.
    ASSERT_GE (entries.size(), 6u);
    // Six entries: the manager, the "Sort By" heading and its four orders, which flatten() places
    // right after their heading. The size check before this keeps end() - 6 inside the vector.
    const auto tail = std::vector<MenuEntry> (entries.end() - 6, entries.end());
    EXPECT_EQ (tail[0].text, "Manage Plugins");
    EXPECT_EQ (tail[0].id, EffectSelector::manageCommandId);
    EXPECT_EQ (tail[1].text, "Sort By");

    // The ids are not consecutive: 1004 is skipped, so an id cannot be worked out from the row's
    // position.
    const std::vector<std::pair<juce::String, int>> sorts { { "ABC", 1001 }, { "Category", 1002 }, { "Manufacturer", 1003 }, { "Folder", 1005 } };
    for (size_t i = 0; i < sorts.size(); ++i)
    {
        // The offset of 2 steps over the manager and the heading: i = 3 reads tail[5], which is
        // "Folder" with id 1005.
        EXPECT_EQ (tail[i + 2].text, sorts[i].first);
        EXPECT_EQ (tail[i + 2].id, sorts[i].second);
        EXPECT_EQ (tail[i + 2].ticked, sorts[i].first == "Manufacturer");
    }
}

// Sends ids straight to the menu's callback. A sort id must change the grouping of the next menu
// built, and neither it nor the ids that stand for no effect may load anything into the slot.
TEST (EffectSelector, SortChoiceRegroupsTheNextMenuAndLoadsNothing)
{
    PanelFixture f;
    PluginReferencer::setSortBy (juce::KnownPluginList::sortByManufacturer);

    // 1002 is the id of "Category" in the "Sort By" submenu.
    myMenuCallback (1002, &f.slot);
    pumpMessages (50);
    EXPECT_EQ (PluginReferencer::getSortBy(), juce::KnownPluginList::sortByCategory);
    EXPECT_FALSE (f.slot.isLoaded());
    EXPECT_EQ (find (flatten (f.panel.getSelector().buildMenu()), "Compressor")->parent, "Native");

    myMenuCallback (EffectSelector::manageCommandId, &f.slot);
    // JUCE reports 0 when a menu is dismissed without a choice, so it has to leave the slot alone.
    myMenuCallback (0, &f.slot);
    myMenuCallback (999999, &f.slot);   // an id of no entry
    pumpMessages (50);
    EXPECT_FALSE (f.slot.isLoaded());

    // Other tests in the same process would otherwise start with the category order.
    PluginReferencer::setSortBy (juce::KnownPluginList::sortByManufacturer);
}

TEST (EffectSelector, PickingCompressorLoadsItSwitchedOnAndNamesTheSlidersUntilTheSlotEmpties)
{
    PanelFixture f;
    const auto* compressor = find (flatten (f.panel.getSelector().buildMenu()), "Compressor");
    ASSERT_NE (compressor, nullptr);

    // Switched off beforehand, so that the 1.0 expected after loading shows that the pick itself
    // switched the effect on.
    f.slot.getEffect()->enabledParam.setValue (0.0f);
    myMenuCallback (compressor->id, &f.slot);
    ASSERT_TRUE (pumpUntil ([&] { return f.slot.isLoaded() && f.slot.getEffect()->getName() == "Compressor"; }, 60000));
    pumpMessages (50);

    auto* hosted = f.slot.getEffect()->getInternalPlugin();
    ASSERT_NE (hosted, nullptr);
    EXPECT_EQ (hosted->getName(), "Compressor");
    EXPECT_FLOAT_EQ (f.slot.getEffect()->enabledParam.getValue(), 1.0f);
    EXPECT_EQ (f.panel.getSelector().getDisplayedText(), "Compressor");
    EXPECT_TRUE (f.panel.getPowerButton().isEnabled());
    EXPECT_TRUE (f.panel.getViewButton().isEnabled());
    EXPECT_TRUE (f.panel.getPresetsButton().isEnabled());

    // The sliders play the slot's parameters, which now carry the compressor's names.
    ASSERT_EQ (f.panel.getNumSliders(), 3);
    for (int i = 0; i < f.panel.getNumSliders(); ++i)
    {
        // Placeholder names start with "p."; a name without that prefix shows that the loaded
        // effect has renamed the slot's parameter.
        const auto name = f.slot.getControlParameter (i)->getName (20);
        EXPECT_FALSE (name.startsWith ("p.")) << name;
        // The slider asks for at most 10 characters, so the comparison uses the same limit and not
        // the 20 used above.
        EXPECT_EQ (f.panel.getSlider (i)->getName(), f.slot.getControlParameter (i)->getName (10));
    }

    // Moving slider 0 moves the compressor's own parameter.
    auto& slider = *f.panel.getSlider (0);
    slider.getMidiParam()->setValue (0.25f);
    pumpMessages (50);
    bool moved = false;
    // Looks through the effect's own parameters for the value just set, within 0.001, without
    // assuming which one slider 0 plays.
    for (auto* p : hosted->getParameters())
        moved = moved || std::abs (p->getValue() - 0.25f) < 1e-3f;
    EXPECT_TRUE (moved);

    // Emptied again, the slot reads as empty: no slider keeps a name of the effect gone, nor
    // the placeholder names its parameters fall back to.
    f.slot.removePlugin();
    ASSERT_TRUE (pumpUntil ([&] { return ! f.slot.isLoaded(); }, 60000));
    pumpMessages (50);
    EXPECT_FALSE (f.panel.getPowerButton().isEnabled());
    for (int i = 0; i < f.panel.getNumSliders(); ++i)
        EXPECT_EQ (f.panel.getSlider (i)->getName(), juce::String ("-")) << i;
}

// Loads an effect whose parameters have special traits, empties the slot, then compares every knob
// with one on a slot that was never loaded. Names alone would not show a leftover value object,
// prefix, integer range or colour.
TEST (EffectPanel, TheGlitchMachinesVolumesAreToldApartAndLeaveNothingBehindInTheEmptiedSlot)
{
    PanelFixture f;
    f.panel.setSize (69, 351);   // as tall as in the synthesizer's effects column: four knobs
    ASSERT_TRUE (loadInto (f.slot, nativeEntry (GLITCH_MACHINE_TYPE)));
    pumpMessages (50);

    ASSERT_EQ (f.panel.getNumSliders(), 4);
    juce::StringArray shown;
    for (int i = 0; i < 4; ++i)
        shown.add (f.panel.getSlider (i)->getName());
    EXPECT_EQ (shown, juce::StringArray ({ "Thru", "Wet", "Length", "Repeats" }));
    EXPECT_TRUE (f.panel.getSlider (3)->getMidiParam()->getParam()->isIntegerOnly());

    // Gathered while the effect is still loaded, because the slot no longer leads to it after
    // removal. They are held as Ptr since they are compared after the effect has gone.
    std::vector<ParameterValueObject::Ptr> glitchValues;
    auto* glitch = f.slot.getEffect()->getInternalPlugin();
    ASSERT_NE (glitch, nullptr);
    for (int i = 0; i < glitch->getNumParams(); ++i)
        glitchValues.push_back (glitch->getControlParameter (i)->getParam());

    // Another preset with this slot empty: every knob is the plain knob of a slot never loaded.
    f.slot.removePlugin();
    ASSERT_TRUE (pumpUntil ([&] { return ! f.slot.isLoaded(); }, 60000));
    pumpMessages (50);

    // The reference panel sits on the second slot, which this test never loads. It gets the same
    // size so that it has the same four knobs to compare index by index.
    EffectPanel neverLoaded (f.master.chain().getPluginRef (1));
    neverLoaded.setSize (69, 351);
    pumpMessages (20);

    for (int i = 0; i < f.panel.getNumSliders(); ++i)
    {
        auto& slider = *f.panel.getSlider (i);
        auto* value = slider.getMidiParam()->getParam();
        // Compares identity, not contents: a knob still bound to one of the removed effect's value
        // objects fails even if the value looks plain.
        EXPECT_EQ (std::find (glitchValues.begin(), glitchValues.end(), value), glitchValues.end()) << i;
        EXPECT_FALSE (slider.isButtonMode()) << i;
        EXPECT_EQ (slider.getName(), "-") << i;
        EXPECT_TRUE (slider.getMidiParam()->customPrefix.isEmpty()) << i;
        // Measured against the untouched slot and not against constants, so the test holds
        // whatever the defaults of an empty slot are.
        EXPECT_EQ (value->isIntegerOnly(), neverLoaded.getSlider (i)->getMidiParam()->getParam()->isIntegerOnly()) << i;
        EXPECT_EQ (value->hasColor(), neverLoaded.getSlider (i)->getMidiParam()->getParam()->hasColor()) << i;
        EXPECT_EQ (slider.getValue(), neverLoaded.getSlider (i)->getValue()) << i;
    }
}

TEST (EffectSelector, ALongNameEndsBeforeTheMenuArrow)
{
    PanelFixture f;
    ASSERT_TRUE (loadInto (f.slot, nativeEntry (COMPRESSOR_TYPE)));
    pumpMessages (20);

    // As wide as in the synthesizer's effects column, where "Compressor" fills its room.
    auto& selector = f.panel.getSelector();
    selector.setSize (65, 15);
    const auto image = snapshot (selector);

    const auto background = selector.findColour (StyleSheet::backgroundColourId);
    const auto text = selector.findColour (StyleSheet::textColourId);
    const auto contrast = std::abs (text.getPerceivedBrightness() - background.getPerceivedBrightness());

    // The text's ink stands out by more than half the text's contrast; the arrow is faint.
    int rightmostInk = -1, leftmostInk = image.getWidth();
    // Scans rows 2 to 12 of the 15 and keeps the outermost columns with ink. With no ink found,
    // rightmostInk stays -1 and the assertion below stops the test.
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 2; y < image.getHeight() - 2; ++y)
            if (std::abs (image.getPixelAt (x, y).getPerceivedBrightness() - background.getPerceivedBrightness()) > contrast / 2)
            {
                rightmostInk = std::max (rightmostInk, x);
                leftmostInk = std::min (leftmostInk, x);
            }

    // The arrow has a 15 pixel square at the right end and begins 30% into it: 65 - 15 + 4 = 54,
    // as 4.5 is cut to 4.
    const auto arrowLeft = 65 - 15 + (int) (0.3f * 15.0f);
    ASSERT_GE (rightmostInk, 0) << "no name drawn";
    // The extra pixel allows for the soft edge of the last letter.
    EXPECT_LE (rightmostInk, arrowLeft - EffectSelector::arrowGap + 1);
    // Without a minimum width, a name squashed to a few pixels would pass the check above.
    EXPECT_GE (rightmostInk - leftmostInk, 35) << "the name is squeezed out of sight";
}

//==============================================================================
TEST (EffectPanel, LayoutFollowsTheSize)
{
    PanelFixture f;
    auto& p = f.panel;

    // The first layout, 50 x 200: three buttons in a row and three sliders under them.
    EXPECT_EQ (p.getLayout(), EffectPanel::Layout::sliders);
    EXPECT_EQ (p.getSelector().getBounds(), juce::Rectangle<int> (2, 4, 46, 15));
    EXPECT_EQ (p.getPowerButton().getBounds(), juce::Rectangle<int> (4, 21, 14, 11));
    EXPECT_EQ (p.getPresetsButton().getBounds(), juce::Rectangle<int> (18, 21, 14, 11));
    EXPECT_EQ (p.getViewButton().getBounds(), juce::Rectangle<int> (32, 21, 14, 11));
    ASSERT_EQ (p.getNumSliders(), 3);
    EXPECT_EQ (p.getSlider (0)->getBounds(), juce::Rectangle<int> (8, 36, 34, 50));
    // Two rows take 109 pixels, so a row is 54 or 55 high and leaves a small gap under a slider of
    // 50.
    EXPECT_EQ (p.getSlider (2)->getY(), 36 + 109);
    EXPECT_FALSE (p.getPad().isVisible());

    struct Case { int w, h; EffectPanel::Layout layout; };
    // Both sides of each limit. A height of 99 is mini whatever the shape; from 100 up the
    // proportions decide, with the pad from half as wide as high to one and a half times as wide.
    // That is why 50 x 200 gives sliders and 200 x 200 below gives the pad.
    const Case cases[] = {
        { 100, 99, EffectPanel::Layout::mini },  { 100, 100, EffectPanel::Layout::pad },
        { 49, 100, EffectPanel::Layout::sliders }, { 50, 100, EffectPanel::Layout::pad },
        { 150, 100, EffectPanel::Layout::pad },  { 151, 100, EffectPanel::Layout::sliders },
    };
    for (const auto& c : cases)
    {
        p.setSize (c.w, c.h);
        EXPECT_EQ (p.getLayout(), c.layout) << c.w << " x " << c.h;
    }

    p.setSize (100, 60);
    EXPECT_EQ (p.getSelector().getBounds(), juce::Rectangle<int> (2, 0, 96, 15));
    // The slider is a square as wide as the panel, so it runs from y = 15 to 115 and the 60 pixel
    // panel clips its lower part.
    EXPECT_EQ (p.getSlider (0)->getBounds(), juce::Rectangle<int> (0, 15, 100, 100));
    EXPECT_TRUE (p.getSlider (0)->isVisible());
    EXPECT_FALSE (p.getSlider (1)->isVisible());
    EXPECT_FALSE (p.getPowerButton().isVisible());

    p.setSize (200, 200);
    EXPECT_EQ (p.getPowerButton().getBounds(), juce::Rectangle<int> (0, 0, 17, 17));
    EXPECT_EQ (p.getSelector().getBounds(), juce::Rectangle<int> (21, 0, 100, 17));
    EXPECT_EQ (p.getViewButton().getBounds(), juce::Rectangle<int> (183, 0, 17, 17));
    EXPECT_EQ (p.getPresetsButton().getBounds(), juce::Rectangle<int> (166, 0, 17, 17));
    // The two sliders frame the pad like axes: slider 0 shares its x and width underneath, slider
    // 1 its y and height on the left.
    EXPECT_EQ (p.getPad().getBounds(), juce::Rectangle<int> (19, 22, 177, 159));
    EXPECT_EQ (p.getSlider (0)->getBounds(), juce::Rectangle<int> (19, 185, 177, 15));
    EXPECT_EQ (p.getSlider (1)->getBounds(), juce::Rectangle<int> (0, 22, 15, 159));
    // The pad plays two parameters, so further sliders are hidden but still exist.
    EXPECT_FALSE (p.getSlider (2)->isVisible());

    // Tall panels never get more than four sliders; one too short for a row gets none shown.
    p.setSize (50, 2000);
    EXPECT_EQ (p.getNumSliders(), 4);
    p.setSize (400, 100);   // the button row alone fills the height
    for (int i = 0; i < p.getNumSliders(); ++i)
        EXPECT_FALSE (p.getSlider (i)->isVisible()) << i;
}

TEST (EffectPanel, PanelFirstLaidOutLowCreatesTheMiniSlider)
{
    defaultStyle();
    ChainMaster master;
    EffectPanel panel (master.chain().getPluginRef (1));
    // Below 100 pixels high, so this is the mini layout, which needs slider 0 to exist. The count
    // is asserted first because getSlider (0) is dereferenced next.
    panel.setSize (80, 60);
    ASSERT_GE (panel.getNumSliders(), 1);
    EXPECT_TRUE (panel.getSlider (0)->isVisible());
}

TEST (EffectPanel, ContainerIsDrawnOnlyInTheSlidersLayoutAboveAHundredPixels)
{
    PanelFixture f;
    auto& p = f.panel;

    p.setSize (50, 200);
    auto image = snapshot (p);
    // x = 4 lies left of the sliders, which begin at x = 8, so this pixel shows the container
    // itself.
    EXPECT_TRUE (coloursClose (image.getPixelAt (4, 195), p.findColour (StyleSheet::panelColourId), 3));

    p.setSize (100, 99);   // mini: nothing behind the selector's right end
    image = snapshot (p);
    // An alpha of 0 means nothing painted there at all, not just a dark colour.
    EXPECT_EQ (image.getPixelAt (99, 50).getAlpha(), 0);

    // A drag highlight outlines the panel in the accent colour.
    p.setSize (50, 200);
    // Sets by hand the property that itemDragEnter() sets during a real drag.
    p.getProperties().set ("dragActive", true);
    image = snapshot (p);
    // The point is on the top edge, above the selector that starts at y = 4, so the outline is not
    // covered.
    EXPECT_TRUE (coloursClose (image.getPixelAt (25, 1), p.findColour (StyleSheet::accentColourId), 40));
}

TEST (EffectPanel, PadDotSitsWhereTheTwoParametersPoint)
{
    PanelFixture f;
    auto& pad = f.panel.getPad();
    pad.setSize (100, 100);

    // Both parameters get the same value, so the dot moves along the diagonal: 0 puts it bottom
    // left and 1 top right, since the second parameter grows upwards while pixel rows grow
    // downwards.
    for (const auto v : { 0.0f, 1.0f })
    {
        f.slot.getControlParameter (0)->setValue (v);
        f.slot.getControlParameter (1)->setValue (v);
        pad.refreshGraph();
        const auto& image = pad.getCurrentImage();
        // One pixel in from the far edge. It serves both axes, which relies on the pad being
        // square.
        const auto last = image.getWidth() - 2;
        const auto bottomLeft = image.getPixelAt (1, last), topRight = image.getPixelAt (last, 1);
        const auto atDot = v == 0.0f ? bottomLeft : topRight;
        const auto atFar = v == 0.0f ? topRight : bottomLeft;
        // Compares the dot's corner with the opposite one by saturation plus brightness, so no
        // particular dot colour is assumed.
        EXPECT_GT (atDot.getSaturation() + atDot.getBrightness(), atFar.getSaturation() + atFar.getBrightness() + 0.1f) << v;
    }
}

TEST (EffectPanel, DropOfAnUnknownIdentifierIsRefused)
{
    PanelFixture f;
    juce::Component source;
    const juce::DragAndDropTarget::SourceDetails unknown (juce::var ("no-such-plugin"), &source, {});
    EXPECT_FALSE (f.panel.isInterestedInDragSource (unknown));

    // The drag carries the plug-in's identifier string; the panel accepts it when it matches a
    // plug-in it knows.
    const juce::DragAndDropTarget::SourceDetails gain (juce::var (nativeEntry (GAIN_TYPE).createIdentifierString()), &source, {});
    EXPECT_TRUE (f.panel.isInterestedInDragSource (gain));
    f.panel.itemDragEnter (gain);
    EXPECT_TRUE ((bool) f.panel.getProperties()["dragActive"]);
    f.panel.itemDropped (gain);
    EXPECT_FALSE ((bool) f.panel.getProperties()["dragActive"]);
    // The highlight goes at once on the drop, but the load completes later in the message loop.
    EXPECT_TRUE (pumpUntil ([&] { return f.slot.isLoaded() && f.slot.getEffect()->getName() == "Gain"; }, 60000));
}

TEST (InternalPluginPanel, KnobsFillTheColumnUnderTheNameAndStayForLaterSizes)
{
    defaultStyle();
    // Declared before the panel so that it outlives the knobs bound to its parameters.
    ScaleProcessor processor;   // three parameters
    InternalPluginPanel panel (processor);

    // Lower than wide: squared; knobs of 40 every 42 pixels from y = 20 leave no room for one.
    panel.setSize (60, 30);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 60, 60));
    // A knob needs its whole 42 pixel step: (60 - 20) / 42 gives 0, though 40 pixels are free. The
    // same sum gives 6 for a height of 300 and 2 for 110.
    EXPECT_EQ (panel.getNumKnobs(), 0);

    // Room for six, but the processor has three.
    panel.setSize (60, 300);
    ASSERT_EQ (panel.getNumKnobs(), 3);
    for (int i = 0; i < 3; ++i)
    {
        // Centred across the width: (60 - 40) / 2 = 10. The third knob starts at y = 104.
        EXPECT_EQ (panel.getKnob (i)->getBounds(), juce::Rectangle<int> (10, 20 + 42 * i, 40, 40)) << i;
        EXPECT_TRUE (panel.getKnob (i)->isVisible()) << i;
        EXPECT_EQ (panel.getKnob (i)->getMidiParam(), processor.getControlParameter (i)) << i;
    }

    // Room for two: the third knob is kept, hidden.
    panel.setSize (60, 110);
    // Shrinking hides knobs and does not delete them, so the count stays at three.
    ASSERT_EQ (panel.getNumKnobs(), 3);
    EXPECT_TRUE (panel.getKnob (1)->isVisible());
    EXPECT_FALSE (panel.getKnob (2)->isVisible());
}

TEST (InternalPluginPanel, PaintsASmallContainerWithTheProcessorsNameAtTheTop)
{
    defaultStyle();
    ScaleProcessor processor ("Scaler");
    InternalPluginPanel panel (processor);
    panel.setSize (120, 200);

    const auto image = snapshot (panel);
    EXPECT_TRUE (coloursClose (image.getPixelAt (60, 190), panel.findColour (StyleSheet::panelColourId), 3));

    // The name: pixels of the text colour in the top row only.
    const auto text = panel.findColour (StyleSheet::textColourId);
    // Counts pixels close to the text colour over the full width, from row top up to but not
    // including bottom.
    auto textPixels = [&] (int top, int bottom)
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 120; ++x)
                n += coloursClose (image.getPixelAt (x, y), text, 40) ? 1 : 0;
        return n;
    };
    // A loose lower bound, since the exact number of pixels depends on how the font is drawn.
    EXPECT_GT (textPixels (3, 18), 10);
    EXPECT_EQ (textPixels (184, 197), 0);   // below the second knob
}

} // namespace effectsPanelTest

/*
 * Exercises three drop-down boxes and the menu row they draw with, by setting state directly and
 * then reading back item ids, icon paths, painted pixels or saved properties. The icon box tests
 * share a fixture that counts both the direct callback and the change message, because the second
 * arrives through the message loop and has to be pumped for. The text box is checked through a
 * round trip to a value tree. The waveform box is compared with the tables of its own generator,
 * whose renderer must report ready before its samples can be relied on.
 */
#include "ui/modulation/WaveformComboBox.h"
#include "ui/style/CustomMenuItem.h"
#include "ui/style/VQ_ComboBox.h"
#include "ui/style/VQ_IconComboBox.h"

#include "support/MessagePump.h"
#include "WidgetTestSupport.h"

namespace comboBoxesTest
{
using namespace lumenara::test;

namespace
{
    juce::DrawablePath squareIcon (juce::Colour fill)
    {
        juce::DrawablePath icon;
        juce::Path p;
        p.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
        icon.setPath (p);
        icon.setFill (fill);
        return icon;
    }

    /** The bounding box of the pixels of a region that are close to a colour, or that differ
        from it. */
    juce::Rectangle<int> areaOf (const juce::Image& image, juce::Colour c, bool matching = true,
                                 juce::Rectangle<int> region = { 0, 0, 10000, 10000 })
    {
        // Starts empty and grows by one pixel at a time, so an empty result means that no pixel
        // qualified. The huge default region is clipped to the image, which makes it stand for the
        // whole picture.
        juce::Rectangle<int> area;
        region = region.getIntersection (image.getBounds());
        for (int y = region.getY(); y < region.getBottom(); ++y)
            for (int x = region.getX(); x < region.getRight(); ++x)
                if ((bool) coloursClose (image.getPixelAt (x, y), c, 8) == matching)
                    area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });
        return area;
    }

    struct Line
    {
        int points = 0;
        juce::Point<float> first, last;
    };

    // Sums up the straight segments of a path. The iterator also reports sub-path starts and
    // closes; those are skipped, so first is the end of the first lineTo and not the point where
    // the path starts.
    Line lineOf (const juce::Path& path)
    {
        Line line;
        for (juce::Path::Iterator it (path); it.next();)
        {
            if (it.elementType != juce::Path::Iterator::lineTo)
                continue;
            if (line.points++ == 0)
                line.first = { it.x1, it.y1 };
            line.last = { it.x1, it.y1 };
        }
        return line;
    }

    // Fixture with a box of three icons, red, green and blue at indices 0 to 2. It listens in both
    // ways a box can report a choice, so a test can tell a missing report from a repeated one.
    struct IconBox : ::testing::Test, juce::ChangeListener
    {
        IconBox()
        {
            defaultStyle();
            // An id of -1 asks the box to number the item itself, which gives 1, 2 and 3 here.
            for (auto c : { juce::Colours::red, juce::Colours::green, juce::Colours::blue })
                box.addIconItem (squareIcon (c), -1);
            box.onChange = [this] { ++onChanges; };
            box.addChangeListener (this);
        }

        ~IconBox() override { box.removeChangeListener (this); }

        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changeMessages; }

        VQ_IconComboBox box { "shape" };
        int onChanges = 0, changeMessages = 0;
    };
}

TEST_F (IconBox, ItemsWithoutAnIdAreNumberedByPosition)
{
    box.addIconItem (squareIcon (juce::Colours::white), 40);
    // The fourth item brings its own id, 40, so index and id part ways: index 2 has id 3, but
    // index 3 has id 40.
    EXPECT_EQ (box.getNumItems(), 4);
    EXPECT_EQ (box.getItemId (2), 3);
    EXPECT_EQ (box.getItemId (3), 40);

    // Nothing is selected until an owner selects; an unknown id selects nothing.
    EXPECT_EQ (box.getSelectedIndex(), -1);
    EXPECT_EQ (box.getSelectedId(), 0);
    box.setSelectedId (40);
    EXPECT_EQ (box.getSelectedIndex(), 3);
    box.setSelectedId (7);
    EXPECT_EQ (box.getSelectedIndex(), -1);
    EXPECT_EQ (box.getSelectedId(), 0);
}

TEST_F (IconBox, IsNeverTallerThanHalfItsWidth)
{
    // Half the width is rounded down, so 101 allows 50. A height already below the limit, 40 at
    // width 100, is left as it is.
    const struct { int w, h, expectedH; } sizes[] = { { 100, 80, 50 }, { 101, 80, 50 }, { 100, 40, 40 } };

    for (const auto& s : sizes)
    {
        box.setSize (s.w, s.h);
        EXPECT_EQ (box.getWidth(), s.w);
        EXPECT_EQ (box.getHeight(), s.expectedH);
    }
}

TEST_F (IconBox, PaintsTheSelectedIconOverTheDeepBackground)
{
    box.setSize (60, 30);
    box.setSelectedIndex (1);
    const auto image = snapshot (box);
    EXPECT_TRUE (coloursClose (image.getPixelAt (1, 1), box.findColour (StyleSheet::deepBackgroundColourId), 2));
    // The icon is stretched to the box less 4 pixels on every side: 60 x 30 leaves 52 x 22
    // starting at (4, 4).
    EXPECT_EQ (areaOf (image, juce::Colours::green), juce::Rectangle<int> (4, 4, 52, 22));

    // Too small in either direction: nothing at all.
    box.setSize (9, 4);
    EXPECT_EQ (paintedPixels (snapshot (box)), 0);
    box.setSize (30, 9);
    EXPECT_EQ (paintedPixels (snapshot (box)), 0);
}

TEST_F (IconBox, ItsMenuOffersEveryIconAndReportsOnlyNewChoices)
{
    box.setSize (60, 30);
    box.setSelectedIndex (0);
    // Selecting index 0 may have queued a change message. It is delivered here, before the
    // counters are cleared, or it would be counted against the menu choices below.
    pumpMessages (20);
    onChanges = changeMessages = 0;

    const auto menu = box.buildMenu();
    juce::Array<int> resultIds;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        resultIds.add (item.itemID);
        auto* row = dynamic_cast<CustomMenuItem*> (item.customComponent.get());
        ASSERT_NE (row, nullptr);
        EXPECT_TRUE (row->getText().isEmpty());
        // No row is ticked, although the first item is the selected one.
        EXPECT_FALSE (row->isTicked());
    }
    EXPECT_EQ (resultIds, juce::Array<int> ({ 1, 2, 3 }));

    box.menuItemChosen (0);  // dismissed
    box.menuItemChosen (1);  // the item already shown
    // Time for an unwanted change message to arrive; checking at once would pass even if one were
    // queued.
    pumpMessages (30);
    EXPECT_EQ (onChanges, 0);
    EXPECT_EQ (changeMessages, 0);

    box.menuItemChosen (3);
    // The callback has already run when menuItemChosen returns, while the change message still
    // needs the message loop.
    EXPECT_EQ (onChanges, 1);
    EXPECT_TRUE (pumpUntil ([this] { return changeMessages == 1; }));
    EXPECT_EQ (box.getSelectedId(), 3);

    // An owner showing its model without telling anyone.
    box.setSelectedIndex (0, juce::dontSendNotification);
    pumpMessages (30);
    EXPECT_EQ (onChanges, 1);
    EXPECT_EQ (changeMessages, 1);
}

TEST (CustomMenuItem, DrawsTheIconBeforeItsTextOrStretchedAlone)
{
    defaultStyle();
    const auto icon = squareIcon (juce::Colours::red);

    int w = 0, h = 0;
    CustomMenuItem withText (&icon, "Invert", 1);
    withText.getIdealSize (w, h);
    EXPECT_EQ (w, 100);
    EXPECT_EQ (h, 25);

    // A long text widens the row so that it shows whole after the icon.
    CustomMenuItem longer (&icon, "Get Updates for every product", 0);
    longer.getIdealSize (w, h);
    // The text starts 25 pixels in, after the icon's square, so the row needs that much plus the
    // text's width rounded up.
    EXPECT_GE (w, 25 + (int) std::ceil (juce::Font().getStringWidthFloat ("Get Updates for every product")));

    withText.setSize (100, 25);
    const auto image = snapshot (withText);
    const auto background = image.getPixelAt (3, 12);

    // The icon (with its 1-pixel outline) in a 13-pixel square at (6, 6); the text from x = 25.
    EXPECT_EQ (areaOf (image, background, false, { 2, 2, 20, 21 }), juce::Rectangle<int> (6, 6, 13, 13));
    // The columns from 19 to 24, between the icon's right edge and the text, must stay plain
    // background.
    EXPECT_TRUE (areaOf (image, background, false, { 19, 2, 6, 21 }).isEmpty());
    EXPECT_FALSE (areaOf (image, background, false, { 25, 2, 73, 21 }).isEmpty());

    CustomMenuItem iconOnly (&icon, {}, 0);
    iconOnly.setSize (100, 25);
    // Without text the icon fills the row less 10 pixels at the sides and 3 above and below: 100 x
    // 25 leaves 80 x 19. Measuring against transparent also shows that nothing is painted outside
    // it.
    EXPECT_EQ (areaOf (snapshot (iconOnly), juce::Colours::transparentBlack, false), juce::Rectangle<int> (10, 3, 80, 19));
}

//==============================================================================
TEST (VQ_ComboBox, KeepsItsSelectionInTheSceneUnderItsAndItsParentsNames)
{
    defaultStyle();
    juce::Component parent ("Auto-Filter 2");
    VQ_ComboBox box ("Filter Type");
    EXPECT_EQ (box.getName(), "VQ combobox");
    EXPECT_EQ (box.getNameLabel().getText(), "Filter Type");
    EXPECT_FALSE (box.getNameLabel().isVisible());

    parent.addAndMakeVisible (box);
    box.addItemList ({ "Low", "High", "Band" }, 1);

    box.setName ("Filter Type");
    // The key joins the box's name and its parent's, dropping spaces and the hyphen. Renaming
    // either one changes where a saved selection is looked up.
    EXPECT_EQ (box.getSceneKey().toString(), "FilterTypeAutoFilter2");

    juce::ValueTree scene ("scene");
    box.setSelectedItemIndex (2, juce::dontSendNotification);
    box.saveToScene (scene);
    EXPECT_EQ ((int) scene.getChildWithName ("FilterTypeAutoFilter2").getProperty ("selectedIndex"), 2);

    int changes = 0;
    box.onChange = [&changes] { ++changes; };
    // Moves the selection away from the saved index silently, so that loading has something to
    // restore and the one change counted comes from the load.
    box.setSelectedItemIndex (0, juce::dontSendNotification);
    box.loadFromScene (scene);
    EXPECT_EQ (box.getSelectedItemIndex(), 2);
    EXPECT_TRUE (pumpUntil ([&changes] { return changes == 1; }));

    // A scene without the child selects the first item.
    juce::ValueTree empty ("scene");
    box.loadFromScene (empty);
    EXPECT_EQ (box.getSelectedItemIndex(), 0);
}

TEST (VQ_ComboBox, ColoursSetOnTheBoxReachItsTextLabel)
{
    defaultStyle();
    VQ_ComboBox box ("Mode");
    box.setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::orange);

    ASSERT_GT (box.getNumChildComponents(), 0);
    // findColour does not search parent components unless asked to, so orange can be found here
    // only if the box passed it on to the child.
    EXPECT_EQ (box.getChildComponent (0)->findColour (juce::Label::outlineWhenEditingColourId), juce::Colours::orange);
}

//==============================================================================
TEST (WaveformComboBox, DrawsOneAndAHalfCyclesOfEachTableAndTheNoiseIcon)
{
    defaultStyle();
    WaveformComboBox box ("wave");

    // The first layout draws from whatever the tables hold; a finished render draws again.
    box.setSize (30, 17);
    EXPECT_EQ (box.getHeight(), 15);
    ASSERT_EQ (box.getNumItems(), 6);
    // The five table icons have one line segment per pixel of width, 30 here. The sixth, the noise
    // icon, is not drawn from a table and is checked separately below.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (lineOf (box.getIcon (i)->getPath()).points, 30);

    auto& generator = box.getGenerator();
    // Rendering finishes in the background, so the test pumps messages for up to a minute before
    // it reads a table.
    ASSERT_TRUE (pumpUntil ([&] { return generator.renderer.isReady(); }, 60000));
    box.setSize (100, 50);
    box.redrawIcons();

    const auto sine = generator.renderer.getWaveTable (WaveGenerator::sine);
    ASSERT_EQ (sine.size(), 1024u);
    const auto line = lineOf (box.getIcon (0)->getPath());
    EXPECT_EQ (line.points, 100);
    EXPECT_FLOAT_EQ (line.first.y, -sine[768] * 50.0f);  // three quarters into the cycle
    // 100 points span 1536 samples, so the last is 0.99 of the way: 768 + 1520.64 = 2288.64, which
    // wraps to 240.64 and is cut to 240. The sign is flipped because y grows downwards on screen.
    EXPECT_FLOAT_EQ (line.last.y, -sine[240] * 50.0f);   // (768 + 1536 × 0.99) mod 1024
    EXPECT_FLOAT_EQ (line.last.x, 99.0f);

    EXPECT_EQ (box.getIcon (0)->getStrokeType().getStrokeThickness(), 3.0f);
    EXPECT_EQ (box.getIcon (5)->getStrokeType().getStrokeThickness(), 1.5f);
    EXPECT_FALSE (box.getIcon (5)->getPath().isEmpty());
}

TEST (WaveformComboBox, RedrawingKeepsSixItemsAndTheSelection)
{
    defaultStyle();
    WaveformComboBox box ("wave");
    box.setSize (40, 20);
    box.setWaveType (WaveGenerator::triangle);

    // Repeated so that a redraw which added items without clearing the old ones, or lost the
    // selection while clearing, would show up in the count or the wave type.
    for (int i = 0; i < 10; ++i)
        box.redrawIcons();

    ASSERT_EQ (box.getNumItems(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (box.getItemId (i), i + 1);
    EXPECT_EQ (box.getWaveType(), (int) WaveGenerator::triangle);

    // Without a width nothing is rebuilt.
    const auto* before = box.getIcon (0);
    box.setSize (0, 0);
    box.redrawIcons();
    // The same pointer means the icon object was kept, not replaced by an equal one.
    EXPECT_EQ (box.getIcon (0), before);
}

TEST (WaveformComboBox, TakesAnotherGeneratorsLookButNotItsWaveType)
{
    defaultStyle();
    WaveformComboBox box ("wave");
    WaveGenerator::Ptr source (new WaveGenerator());
    source->skew = 0.3f;
    source->stereo = true;
    source->hardSync = false;
    source->toneRatio = 2.0f;  // an octave above its pitch
    source->waveType = WaveGenerator::sawUp;

    box.matchWaveGen (source);

    auto& own = box.getGenerator();
    EXPECT_FLOAT_EQ (own.skew.load(), 0.3f);
    EXPECT_TRUE (own.stereo.load());
    EXPECT_FALSE (own.hardSync.load());
    EXPECT_FLOAT_EQ (own.toneRatio.load(), 2.0f);
    // The source was set to sawUp, so finding the default here shows that the wave type was left
    // out of the copy.
    EXPECT_EQ (own.waveType.load(), WaveGenerator::defaultWaveType);

    box.setToneOffset (-12.0f);
    // The offset is in semitones and replaces the copied ratio: -12 gives 2^(-12/12) = 0.5, where
    // multiplying it into the earlier 2.0 would give 1.0.
    EXPECT_FLOAT_EQ (own.toneRatio.load(), 0.5f);
    EXPECT_TRUE (pumpUntil ([&] { return own.renderer.isReady(); }, 60000));
}

} // namespace comboBoxesTest

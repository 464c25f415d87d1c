// The search view in a real window (the program runs under Xvfb), driven by mouse and key
// events through the window: typing into the field and clicking elsewhere commits the search,
// and whatever that search rebuilds, the click still lands safely.

#include "framework/FrameworkTestProcessors.h"
#include "presets/views/PackItem.h"
#include "presets/PresetFolders.h"
#include "presets/views/PresetItem.h"
#include "presets/views/SearchLayout.h"
#include "support/PeerInput.h"
#include "support/StandinServer.h"
#include "support/WindowPixels.h"

#include <gtest/gtest.h>

namespace searchViewWindowTest
{
using namespace lumenara::test;

namespace
{
    // Every test gets its own processor and a view shown as a real desktop window. SetUp returns
    // once the tiles are up; the tests then send input through PeerInput and wait with pumpUntil
    // for whatever the view rebuilds later.
    struct SearchViewWindow : ::testing::Test
    {
        void SetUp() override
        {
            // Files on disk outlive a fixture, so whatever an earlier test saved is removed before
            // this one saves its own three.
            PresetFolders::getUserPresets().deleteRecursively();
            PresetFolders::getMachinePresets().deleteRecursively();

            for (auto name : { "Preset 1", "Preset 2", "Other" })
                ASSERT_TRUE (processor.saveCurrentPresetAs (name).wasOk());

            // This preset exists only as a node in the tree, with no file saved for it here; its
            // pack property is what gives the view a "Night Pack" tile.
            juce::ValueTree night ("Preset");
            night.setProperty ("name", "Night One", nullptr).setProperty ("pack", "Night Pack", nullptr);
            processor.presetsTree.appendChild (night, nullptr);

            view = std::make_unique<SearchLayout> (&processor);
            view->setBounds (20, 20, 400, 500);
            // Being on the desktop gives the view a window of its own, through which the mouse and
            // key events arrive.
            view->addToDesktop (0);
            view->setVisible (true);
            ASSERT_TRUE (pumpUntil ([this] { return view->isShowing() && tileNamed ("Night Pack") != nullptr; }, 10000));
        }

        void TearDown() override
        {
            // The view is still null when an assertion in SetUp failed before making it, since
            // TearDown runs even then.
            if (view != nullptr)
                view->removeFromDesktop();
            view.reset();
        }

        // Gives the first tile whose node has this name, or null. The column owns the tile and may
        // replace it when it rebuilds, so look it up again after a click or a search.
        SearchCols::PackColumn::PackItem* tileNamed (const juce::String& name) const
        {
            auto& tiles = view->getColumns().getPackColumn();
            for (int i = 0; i < tiles.getNumTiles(); ++i)
                if (tiles.getTile (i)->getNode()["name"].toString() == name)
                    return tiles.getTile (i);
            return nullptr;
        }

        // Reads the names afresh from the rows on each call, in list order, so it can be polled
        // while a search is still filling the column.
        juce::StringArray rowNames() const
        {
            juce::StringArray names;
            auto& rows = view->getColumns().getPresetColumn();
            for (int i = 0; i < rows.getNumRows(); ++i)
                names.add (rows.getRow (i)->getNode()["name"].toString());
            return names;
        }

        // Declared before the view, so it is destroyed after it: the view is given a pointer to
        // this processor.
        ScaleProcessor processor { "Lumenara Synth" };
        std::unique_ptr<SearchLayout> view;
    };
}

TEST_F (SearchViewWindow, AClickOnATileAfterTypingCommitsTheSearchAndLandsOnTheNewTiles)
{
    auto& box = view->getSearchBox();

    for (auto tileName : { "Night Pack", "All" })
    {
        PeerInput (box).click ({ 10.0f, (float) box.getHeight() / 2.0f });
        ASSERT_TRUE (box.isBeingEdited());
        // Ctrl+A selects what the field holds, so the typing replaces it. Without it a second pass
        // could end up with "Preset 1Preset 1".
        PeerInput (box).key (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
        PeerInput (box).type ("Preset 1");

        // The press that takes the focus from the field commits the search, which rebuilds
        // the tiles under the mouse; the press must not reach the tile it replaced.
        auto* tile = tileNamed (tileName);
        ASSERT_NE (tile, nullptr) << tileName;
        // The click may delete this tile, so the pointer is not used again afterwards.
        PeerInput (*tile).click ({ 10.0f, 10.0f });

        // Nothing is pumped here between the click and these two checks: the commit has to be done
        // when click() returns. Only the rows are waited for.
        EXPECT_FALSE (box.isBeingEdited());
        EXPECT_EQ (view->getSearchParams().searchText, "Preset 1");
        ASSERT_TRUE (pumpUntil ([this] { return rowNames().contains ("Preset 1"); }, 10000)) << tileName;
        EXPECT_FALSE (rowNames().contains ("Other"));
    }
}

TEST_F (SearchViewWindow, AChosenTilesCountShowsInsideItsFrameInTheRightNumber)
{
    // Only one takes the singular; zero is plural like twelve.
    EXPECT_EQ (SearchCols::PackColumn::PackItem::countText (1), "1 preset");
    EXPECT_EQ (SearchCols::PackColumn::PackItem::countText (0), "0 presets");
    EXPECT_EQ (SearchCols::PackColumn::PackItem::countText (12), "12 presets");

    auto* tile = tileNamed ("Night Pack");
    ASSERT_NE (tile, nullptr);
    PeerInput (*tile).click ({ 10.0f, 10.0f });
    // The click may have rebuilt the tiles, so the pointer from before it is not relied on.
    tile = tileNamed ("Night Pack");
    ASSERT_TRUE (pumpUntil ([&] { return tile->isFocused() && tile->getHeight() == tile->getWidth(); }));
    pumpMessages (50);

    // The count's letters, light on the dark tile, begin below the focus frame's two rows.
    const auto picture = tile->createComponentSnapshot (tile->getLocalBounds(), true, 1.0f);
    // Counts pixels brighter than 0.6 in the rows from fromRow up to but not including toRow, over
    // the left half without its first four columns. At scale 1 a picture row is a row of the tile.
    const auto lightIn = [&picture] (int fromRow, int toRow)
    {
        int n = 0;
        for (int y = fromRow; y < toRow; ++y)
            for (int x = 4; x < picture.getWidth() / 2; ++x)
                n += picture.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
        return n;
    };
    // Rows 0 to 4 must hold no light pixel at all, so a count drawn too high, over the frame,
    // fails here.
    EXPECT_EQ (lightIn (0, 5), 0);
    EXPECT_GT (lightIn (5, 20), 20);
}

TEST_F (SearchViewWindow, TheWheelScrollsBothColumnsAndAClearedSearchListsEverythingAgain)
{
    // Makes "Many 00" to "Many 39", enough rows to overflow the list and none of them matching
    // "Preset".
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE (processor.saveCurrentPresetAs ("Many " + juce::String (i).paddedLeft ('0', 2)).wasOk());

    // A search, then the field cleared with its "X": every preset is listed again.
    auto& box = view->getSearchBox();
    box.setText ("Preset", juce::sendNotificationSync);
    // "Preset 2" is listed before the search as well; it is the absence of "Many 00" that shows
    // the filter at work.
    ASSERT_TRUE (pumpUntil ([this] { return rowNames().contains ("Preset 2") && ! rowNames().contains ("Many 00"); }, 10000));
    PeerInput (box).click ({ (float) box.getWidth() - 4.0f, (float) box.getHeight() / 2.0f });
    // The 3 presets from SetUp and the 40 made here give 43; "at least" leaves room for the node
    // that was added to the tree.
    ASSERT_TRUE (pumpUntil ([this] { return rowNames().size() >= 43; }, 10000)) << rowNames().joinIntoString (", ");

    auto& items = view->getColumns().getItemViewport();
    ASSERT_TRUE (items.getVerticalScrollBar().isVisible());
    ASSERT_EQ (items.getViewPositionY(), 0);

    auto* row = view->getColumns().getPresetColumn().getRow (2);
    ASSERT_NE (row, nullptr);
    // A negative wheel step moves down the list. It is sent to a row, so the row has to let it
    // through to the viewport around it.
    PeerInput (*row).wheel ({ 20.0f, 10.0f }, -0.5f);
    EXPECT_GT (items.getViewPositionY(), 0) << "a wheel over a row scrolls the list";

    const auto before = items.getViewPositionY();
    PeerInput (items).wheel ({ 50.0f, 50.0f }, 0.5f);
    EXPECT_LT (items.getViewPositionY(), before);

    // While the field is edited too, and a click elsewhere still commits what was typed.
    PeerInput (box).click ({ 10.0f, (float) box.getHeight() / 2.0f });
    ASSERT_TRUE (box.isBeingEdited());
    PeerInput (box).type ("Many");
    // Scrolling must not take the focus: the field is still being edited after the wheel, and only
    // the click on a tile ends that.
    PeerInput (items).wheel ({ 50.0f, 50.0f }, -0.5f);
    EXPECT_GT (items.getViewPositionY(), 0);
    EXPECT_TRUE (box.isBeingEdited());

    PeerInput (*view->getColumns().getPackColumn().getTile (0)).click ({ 10.0f, 10.0f });
    EXPECT_FALSE (box.isBeingEdited());
    EXPECT_EQ (view->getSearchParams().searchText, "Many");
}

TEST_F (SearchViewWindow, ASearchThatFindsNothingSaysNoResults)
{
    auto& box = view->getSearchBox();
    // Replaces the field's text and commits it with Return, where the other tests commit by
    // clicking elsewhere.
    const auto searchFor = [&box] (const juce::String& text)
    {
        PeerInput (box).click ({ 10.0f, (float) box.getHeight() / 2.0f });
        PeerInput (box).key (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
        PeerInput (box).type (text);
        PeerInput (box).key (juce::KeyPress (juce::KeyPress::returnKey));
    };

    // The words written under the field, read back from the screen: light pixels there.
    const auto wordsUnderTheField = [this]
    {
        const auto shown = windowPixels (*view);
        int light = 0;
        // A band of 24 rows, from 8 to 31 below the field's row, across the whole width.
        for (int y = SearchLayout::fieldRowHeight + 8; y < SearchLayout::fieldRowHeight + 32; ++y)
            for (int x = 0; x < view->getWidth(); ++x)
                light += shown.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
        return light;
    };

    // With the stand-in answering (nothing found there either), then with no service at all.
    for (auto withService : { true, false })
    {
        SCOPED_TRACE (withService ? "stand-in" : "no service");
        // Owned by the pass, so the first pass's server is gone before the second one searches
        // without any.
        std::unique_ptr<StandinServer> standin;
        if (withService)
        {
            standin = std::make_unique<StandinServer>();
            ASSERT_TRUE (standin->isRunning());
        }

        searchFor ("zzz");
        // The flag is waited for first and the pixels after it, because the words reach the screen
        // only when the window is next painted.
        ASSERT_TRUE (pumpUntil ([this] { return view->isNoResultsShown(); }, 10000));
        EXPECT_TRUE (pumpUntil ([&] { return wordsUnderTheField() > 30; }, 3000));
        // Shows that the search really asked the service, and did not settle for the local
        // presets.
        if (withService)
            EXPECT_FALSE (standin->requestsTo ("presets/get_presets/").isEmpty());

        // Something found: the words go.
        searchFor ("Preset");
        ASSERT_TRUE (pumpUntil ([this] { return rowNames().contains ("Preset 1"); }, 10000));
        EXPECT_FALSE (view->isNoResultsShown());
    }
}

} // namespace searchViewWindowTest

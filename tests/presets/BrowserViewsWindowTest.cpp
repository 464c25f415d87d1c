// The preset browsers and the library's audio search side by side in real windows, against the
// service stand-in, driven by mouse and key events through the windows: each view shows its own
// search and its own pack, whatever another view does, and lists its items in one order
// whichever results came first.

#include "framework/FrameworkTestProcessors.h"
#include "library/views/AudioSearchUI.h"
#include "library/LibraryManager.h"
#include "online/ServiceConnection.h"
#include "presets/views/PackItem.h"
#include "presets/PresetFolders.h"
#include "presets/views/PresetItem.h"
#include "presets/views/SearchLayout.h"
#include "support/PeerInput.h"
#include "support/RepaintWitness.h"
#include "support/StandinServer.h"

#include <gtest/gtest.h>

#include <thread>

namespace browserViewsWindowTest
{
using namespace lumenara::test;

namespace
{
    void putOnScreen (juce::Component& c, juce::Rectangle<int> area)
    {
        c.setBounds (area);
        c.addToDesktop (0);
        c.setVisible (true);
    }

    juce::StringArray rowNames (SearchLayout& view)
    {
        juce::StringArray names;
        auto& rows = view.getColumns().getPresetColumn();
        for (int i = 0; i < rows.getNumRows(); ++i)
        {
            const auto node = rows.getRow (i)->getNode();
            names.add (node.hasProperty ("name") ? node["name"].toString() : node["title"].toString());
        }
        return names;
    }

    SearchCols::PackColumn::PackItem* tileNamed (SearchLayout& view, const juce::String& name)
    {
        auto& tiles = view.getColumns().getPackColumn();
        for (int i = 0; i < tiles.getNumTiles(); ++i)
            if (tiles.getTile (i)->getNode()["name"].toString() == name)
                return tiles.getTile (i);
        return nullptr;
    }

    juce::StringArray tileNames (SearchLayout& view)
    {
        juce::StringArray names;
        auto& tiles = view.getColumns().getPackColumn();
        for (int i = 0; i < tiles.getNumTiles(); ++i)
            names.add (tiles.getTile (i)->getNode()["name"].toString());
        return names;
    }

    juce::StringArray inNaturalOrder (juce::StringArray names)
    {
        struct Natural { int compareElements (const juce::String& a, const juce::String& b) const { return a.compareNatural (b, false); } };
        Natural order;
        names.strings.sort (order, true);
        return names;
    }

    /** How many pixels the view paints over its children (the notice and nothing else). */
    int noticePixels (SearchLayout& view)
    {
        juce::Image overlay (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        {
            juce::Graphics g (overlay);
            view.paintOverChildren (g);
        }
        int n = 0;
        for (int x = 0; x < overlay.getWidth(); ++x)
            for (int y = 0; y < overlay.getHeight(); ++y)
                n += overlay.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        return n;
    }

    /** An opaque parent that tells which of its pixels were drawn again since it was last asked. */
    struct Backdrop : juce::Component
    {
        Backdrop() { setOpaque (true); }

        void paint (juce::Graphics& g) override
        {
            ++paints;
            drawn = drawn.getUnion (g.getClipBounds());
            g.fillAll (juce::Colours::darkslategrey);
        }

        void forget() noexcept { paints = 0; drawn = {}; }

        int paints = 0;
        juce::Rectangle<int> drawn;
    };

    void useAddress (const juce::String& base)
    {
        ::setenv ("LUMENARA_SERVICE_URL", base.toRawUTF8(), 1);
    }

    struct BrowserViewsWindow : ::testing::Test
    {
        void SetUp() override
        {
            ASSERT_TRUE (standin.isRunning()) << "python3 and tools/service-standin/standin.py are needed";
            PresetFolders::getUserPresets().deleteRecursively();
            PresetFolders::getMachinePresets().deleteRecursively();
        }

        void TearDown() override
        {
            juce::Desktop::getInstance().getMainMouseSource().setScreenPosition ({ 0.0f, 0.0f });
            for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
                juce::Desktop::getInstance().getComponent (i)->removeFromDesktop();
        }

        /** Whether the view lists the whole store (its presets 01 to 25) and these local ones. */
        static bool listsEverything (SearchLayout& view, juce::StringArray local = {})
        {
            const auto names = rowNames (view);
            local.addArray ({ "Standin Preset 01", "Standin Preset 12", "Standin Preset 25" });
            for (const auto& name : local)
                if (! names.contains (name))
                    return false;
            return true;
        }

        StandinServer standin;
        ScaleProcessor processor { "Lumenara Synth" };
    };
}

TEST_F (BrowserViewsWindow, APackChosenInOneBrowserLeavesTheOthersListAsItWas)
{
    ASSERT_TRUE (processor.saveCurrentPresetAs ("Clean Grand").wasOk());

    // The main browser, the full-screen browser and the account window's latest presets.
    SearchLayout main (&processor), full (&processor), latest (&processor);
    putOnScreen (main, { 20, 20, 400, 600 });
    putOnScreen (full, { 440, 20, 400, 600 });
    putOnScreen (latest, { 860, 20, 400, 600 });
    for (auto* view : { &main, &full, &latest })
        ASSERT_TRUE (pumpUntil ([&] { return listsEverything (*view, { "Clean Grand" }) && tileNamed (*view, "Day Pack") != nullptr; }, 30000))
            << rowNames (*view).joinIntoString (", ");

    const auto before = rowNames (main);
    EXPECT_EQ (before, inNaturalOrder (before)) << "the presets by name, local and store alike";
    EXPECT_LT (before.indexOf ("Clean Grand"), before.indexOf ("Standin Preset 01"));
    EXPECT_EQ (tileNames (main)[0], "All");

    // A press on the full-screen browser's "Day Pack" tile lists that pack's presets there.
    PeerInput (*tileNamed (full, "Day Pack")).click ({ 20.0f, 20.0f });
    ASSERT_TRUE (pumpUntil ([&] { return rowNames (full).size() == 13 && rowNames (full)[0] == "Standin Preset 13"; }, 20000))
        << rowNames (full).joinIntoString (", ");
    pumpMessages (500);

    // The others still show "All" with everything, in the same order, nothing mixed in.
    for (auto* view : { &main, &latest })
    {
        EXPECT_EQ (view->getColumns().getPackColumn().getFocusedPack()["name"].toString(), "All");
        EXPECT_EQ (rowNames (*view), before);
        EXPECT_EQ (view->getSearchParams().packId, -1);
    }
}

TEST_F (BrowserViewsWindow, TheListReadsTheSameWhicheverResultsCameFirst)
{
    // One browser finds the local preset before the store's pages come (the store is slow),
    // the other gets it after them (saved once the store's pages are listed).
    juce::StringPairArray slow;
    slow.set ("delay_ms", "700");
    standin.misbehave ("presets/get_presets/", "slow", 1, slow);
    ASSERT_TRUE (processor.saveCurrentPresetAs ("Clean Grand").wasOk());
    SearchLayout localFirst (&processor);
    putOnScreen (localFirst, { 20, 20, 400, 600 });
    ASSERT_TRUE (pumpUntil ([&] { return listsEverything (localFirst, { "Clean Grand" }); }, 30000)) << rowNames (localFirst).joinIntoString (", ");
    const auto expected = rowNames (localFirst);
    const auto expectedTiles = tileNames (localFirst);

    processor.removePreset ("Clean Grand");
    ScaleProcessor other ("Lumenara Synth");
    SearchLayout storeFirst (&other);
    putOnScreen (storeFirst, { 440, 20, 400, 600 });
    ASSERT_TRUE (pumpUntil ([&] { return listsEverything (storeFirst) && ! rowNames (storeFirst).contains ("Clean Grand"); }, 30000)) << rowNames (storeFirst).joinIntoString (", ");
    ASSERT_TRUE (other.saveCurrentPresetAs ("Clean Grand").wasOk());
    ASSERT_TRUE (pumpUntil ([&] { return listsEverything (storeFirst, { "Clean Grand" }); }, 30000)) << rowNames (storeFirst).joinIntoString (", ");

    EXPECT_EQ (rowNames (storeFirst), expected);
    EXPECT_EQ (tileNames (storeFirst), expectedTiles);
}

TEST_F (BrowserViewsWindow, TheLibrarysAudioSearchListsItsOwnResultsAndSaysWhenTheServiceIsAway)
{
    SearchLayout browser (&processor);
    putOnScreen (browser, { 20, 20, 400, 600 });
    ASSERT_TRUE (pumpUntil ([&] { return listsEverything (browser); }, 30000));
    const auto before = rowNames (browser);

    AudioSearchUI panel;
    putOnScreen (panel, { 440, 20, 640, 240 });
    pumpMessages (50);

    const auto search = [&panel] (const juce::String& text)
    {
        auto& box = panel.getSearchBox();
        PeerInput (box).click ({ 10.0f, (float) box.getHeight() / 2.0f });
        EXPECT_TRUE (box.isBeingEdited());
        PeerInput (box).key (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
        PeerInput (box).type (text);
        PeerInput (box).key (juce::KeyPress (juce::KeyPress::returnKey));
    };

    const auto titles = [&panel]
    {
        juce::StringArray found;
        for (const auto& r : panel.getResults())
            found.add (r["title"].toString());
        return found;
    };

    search ("loop");
    ASSERT_TRUE (pumpUntil ([&] { return titles().contains ("Loop 01") && panel.getTable().isVisible(); }, 20000))
        << titles().joinIntoString (", ");
    EXPECT_TRUE (panel.getNotice().isEmpty());
    pumpMessages (500);

    // The preset browser shows none of it.
    EXPECT_EQ (rowNames (browser), before);
    EXPECT_EQ (tileNamed (browser, "Drum Pack"), nullptr);

    // With nobody listening, the panel says so (the library's own matches still show).
    ::setenv ("LUMENARA_SERVICE_URL", ("http://127.0.0.1:" + juce::String (StandinServer::closedPort()) + "/").toRawUTF8(), 1);
    search ("beat");
    EXPECT_TRUE (pumpUntil ([&] { return panel.getNotice() == ServiceConnection::unreachableText; }, 10000)) << panel.getNotice();
    ::setenv ("LUMENARA_SERVICE_URL", standin.getBase().toRawUTF8(), 1);

    search ("loop 0");
    EXPECT_TRUE (pumpUntil ([&] { return titles().contains ("Loop 02") && panel.getNotice().isEmpty(); }, 20000));
}

TEST_F (BrowserViewsWindow, TheOfflineNoticeTakesAStripOfItsOwnWhileTheServiceIsUnreachable)
{
    juce::SharedResourcePointer<MySharedData> shared;
    SearchLayout view (&processor);
    putOnScreen (view, { 20, 20, 400, 300 });
    auto& columns = view.getColumns();

    // Everything asked of the stand-in so far has come back: no late answer says "online" again.
    auto& libraryClient = shared->getLibrary().getServiceClient();
    ASSERT_TRUE (pumpUntil ([&] { return listsEverything (view) && ! libraryClient.isBusy(); }, 30000));
    pumpMessages (200);
    EXPECT_TRUE (shared->isOnline());
    EXPECT_FALSE (view.showsOfflineBox());
    EXPECT_EQ (noticePixels (view), 0);
    EXPECT_EQ (columns.getY(), SearchLayout::fieldRowHeight);

    // Nobody listening: the search fails and the notice appears under the field, with the
    // tiles and rows moved down below it: it covers none of them.
    useAddress ("http://127.0.0.1:" + juce::String (StandinServer::closedPort()) + "/");
    view.getSearchBox().setText ("pad", juce::sendNotificationSync);
    ASSERT_TRUE (pumpUntil ([&] { return ! shared->isOnline() && view.isOfflineBoxShown(); }, 10000));
    EXPECT_GE (noticePixels (view), 120 * 22 - 40);
    EXPECT_EQ (columns.getY(), SearchLayout::fieldRowHeight + SearchLayout::offlineStripHeight);

    juce::Image overlay (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    {
        juce::Graphics g (overlay);
        view.paintOverChildren (g);
    }
    for (int y = 0; y < view.getHeight(); ++y)
        for (int x = 0; x < view.getWidth(); ++x)
            if (overlay.getPixelAt (x, y).getAlpha() > 0)
            {
                ASSERT_LT (y, columns.getY()) << "the notice reaches into the columns at " << x << ", " << y;
                ASSERT_GE (y, view.getSearchBox().getBottom()) << "the notice covers the search field";
            }

    // The service answers again (even a refusal is an answer): the notice goes, and so does
    // its strip.
    useAddress (standin.getBase());
    standin.misbehave ("presets/get_presets/", "status", 1, [] { juce::StringPairArray s; s.set ("status", "500"); return s; }());
    view.getSearchBox().setText ("lead", juce::sendNotificationSync);
    ASSERT_TRUE (pumpUntil ([&] { return shared->isOnline() && ! view.isOfflineBoxShown(); }, 10000));
    EXPECT_FALSE (view.showsOfflineBox());
    EXPECT_EQ (noticePixels (view), 0);
    EXPECT_EQ (columns.getY(), SearchLayout::fieldRowHeight);
}

TEST_F (BrowserViewsWindow, TheOfflineNoticeStandsStillBetweenAttemptsAndRepaintsItselfAloneWhileTheServiceIsTried)
{
    juce::SharedResourcePointer<MySharedData> shared;
    // Below the view, a witness of the window system's paints of the whole window: a check
    // that one fell into is made again.
    Backdrop backdrop;
    SearchLayout view (&processor);
    lumenara::test::RepaintWitness witness;
    backdrop.addAndMakeVisible (view);
    backdrop.addAndMakeVisible (witness);
    view.setBounds (0, 0, 400, 300);
    witness.setBounds (0, 300, 10, 10);
    putOnScreen (backdrop, { 20, 20, 400, 310 });

    auto& libraryClient = shared->getLibrary().getServiceClient();
    ASSERT_TRUE (pumpUntil ([&] { return listsEverything (view) && ! libraryClient.isBusy(); }, 30000));

    useAddress ("http://127.0.0.1:" + juce::String (StandinServer::closedPort()) + "/");
    view.getSearchBox().setText ("pad", juce::sendNotificationSync);
    ASSERT_TRUE (pumpUntil ([&] { return view.isOfflineBoxShown() && ! ServiceConnection::isExchangeInFlight(); }, 10000));
    pumpMessages (300);

    // Nothing tries the service: the notice stands still and nothing under it is drawn again,
    // over more than four of the dots' steps.
    EXPECT_TRUE (witness.checkWithoutStrays ([&]
    {
        backdrop.forget();
        pumpMessages (1500);
        return backdrop.paints == 0;
    })) << "drawn again: " << backdrop.drawn.toString();

    // Another client of the process tries it (the stand-in answers slowly): the dots move, and
    // each step draws again what lies under the notice and nothing else.
    useAddress (standin.getBase());
    juce::StringPairArray slow;
    slow.set ("delay_ms", "2500");
    standin.misbehave ("presets/get_presets/", "slow", 1, slow);
    std::thread attempt ([&] { ServiceConnection (standin.address ("presets/get_presets/"), 10000).post(); });

    for (int step = 0; step < 3; ++step)
        EXPECT_TRUE (witness.checkWithoutStrays ([&]
        {
            backdrop.forget();
            return pumpUntil ([&] { return backdrop.paints > 0; }, 2000) && view.offlineBoxBounds().contains (backdrop.drawn);
        })) << "step " << step << ": " << backdrop.drawn.toString() << " drawn, the notice at " << view.offlineBoxBounds().toString();
    EXPECT_TRUE (view.isOfflineBoxShown());

    // Its answer brings the service back, and the notice goes.
    attempt.join();
    EXPECT_TRUE (pumpUntil ([&] { return ! view.isOfflineBoxShown(); }, 5000));
}

} // namespace browserViewsWindowTest

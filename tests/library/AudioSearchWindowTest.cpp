// The library's audio search panel in a real window (the program runs under Xvfb), typed into
// and clicked through the window against the service stand-in: its pages forwards and back,
// Return on the same text, what it says when a search brings nothing, previews of its rows and
// buying a clip.

#include "LibraryTestSupport.h"

#include "library/PreviewPlayer.h"
#include "library/views/AudioSearchUI.h"
#include "online/ServiceConnection.h"
#include "online/ServiceStream.h"
#include "presets/views/CellComponent.h"
#include "support/PeerInput.h"
#include "support/StandinServer.h"
#include "support/WindowPixels.h"
#include "ui/style/StyleSheet.h"

namespace audioSearchWindowTest
{
using namespace lumenara::test;

namespace
{
    // Adds up the differences of the three colour channels and ignores alpha. Differences of 10,
    // 15 and 20 make 45 and count as close; three of 20 make 60 and do not. This lets slightly
    // blended pixels of the text count.
    bool closeTo (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) < 60;
    }

    // The library and the player come from data shared with the rest of the program, so each test
    // starts by emptying the sample and track lists. The tests call show first, then search, and
    // reach rows by title once the results are listed.
    struct AudioSearchWindow : ::testing::Test
    {
        AudioSearchWindow()
        {
            // The catalogue is awaited before the lists are emptied, since entries still being
            // loaded could otherwise appear in them afterwards.
            pumpUntil ([this] { return library.isCatalogueLoaded(); }, 10000);
            const juce::ScopedLock sl (library.getLock());
            library.getSamples().removeAllChildren (nullptr);
            library.getTracks().removeAllChildren (nullptr);
        }

        ~AudioSearchWindow() override
        {
            if (panel != nullptr)
                panel->removeFromDesktop();
        }

        // Has to run before the other helpers, which use the panel without checking it. Whether
        // the window shows is learned through messages, hence the pumping. A failed ASSERT in a
        // helper leaves the helper only; the test itself goes on.
        void show()
        {
            panel = std::make_unique<AudioSearchUI>();
            panel->setBounds (40, 40, 640, 220);
            panel->addToDesktop (0);
            panel->setVisible (true);
            ASSERT_TRUE (pumpUntil ([this] { return panel->isShowing(); }));
        }

        /** Clicks into the search box, types the text (unless empty) and presses Return. */
        void search (const juce::String& text)
        {
            auto& box = panel->getSearchBox();
            PeerInput (box).click ({ 10.0f, (float) box.getHeight() / 2.0f });
            ASSERT_TRUE (box.isBeingEdited());
            // An empty text leaves the box as it is, which is how a test presses Return on an
            // unchanged search.
            if (text.isNotEmpty())
            {
                // Selects the old text first, so that what is typed replaces it and is not added
                // to it.
                PeerInput (box).key (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
                PeerInput (box).type (text);
            }
            PeerInput (box).key (juce::KeyPress (juce::KeyPress::returnKey));
        }

        juce::StringArray titles() const
        {
            juce::StringArray found;
            for (const auto& r : panel->getResults())
                found.add (r["title"].toString());
            return found;
        }

        /** The pages the stand-in was asked for, in order. */
        juce::StringArray pagesAsked() const
        {
            juce::StringArray pages;
            for (const auto& r : standin->requestsTo ("audioclip/search_audio/"))
                pages.add (StandinServer::fieldsOf (r)["page"]);
            return pages;
        }

        // Waits until the number of rows and the first and last titles fit: for 11 to 20 that is
        // ten rows, from "Loop 11" to "Loop 20". Checking both ends tells a new page from the one
        // still shown, even when both have ten rows.
        bool listsPage (int first, int last)
        {
            return pumpUntil ([&]
            {
                const auto t = titles();
                return t.size() == last - first + 1 && t[0] == juce::String::formatted ("Loop %02d", first)
                    && t[t.size() - 1] == juce::String::formatted ("Loop %02d", last);
            }, 10000);
        }

        /** The row of that title, and its cell in a column (1 "title", 2 "artist", 4 "price"). */
        int rowOf (const juce::String& title) const     { return titles().indexOf (title); }

        // Gives nullptr when the title is not listed, its row has no component, or the cell is of
        // another type. A JUCE table makes cells only for rows in view, so a row scrolled out of
        // sight has none.
        CellComponent* cell (const juce::String& title, int columnId) const
        {
            return dynamic_cast<CellComponent*> (panel->getTable().getTable().getCellComponent (columnId, rowOf (title)));
        }

        /** Clicks the play square at the start of the row's title. */
        void clickPlay (const juce::String& title)
        {
            auto* square = cell (title, 1);
            ASSERT_NE (square, nullptr) << title;
            PeerInput (*square).click ({ 3.0f, (float) square->getHeight() / 2.0f });
        }

        static juce::String clipPath (int loop)
        {
            return juce::String::formatted ("API/Media/1/Lumenara Synth/clips/Loop %02d.wav", loop);
        }

        // Must come first: the two references below are bound to what it holds, and members are
        // initialised in the order they are declared.
        juce::SharedResourcePointer<MySharedData> shared;
        LibraryManager& library = shared->getLibrary();
        AudioPlayer& player = shared->getPreviewPlayer();
        // Held by pointer so that a test can reset it and take the service away halfway through.
        std::unique_ptr<StandinServer> standin = std::make_unique<StandinServer>();
        std::unique_ptr<AudioSearchUI> panel;
    };
}

TEST_F (AudioSearchWindow, NextAndPrevShowTheServicesPagesAndReturnAlwaysSearches)
{
    ASSERT_TRUE (standin->isRunning());
    show();

    // The stand-in has 25 loops, ten a page.
    search ("loop");
    ASSERT_TRUE (listsPage (1, 10));
    EXPECT_TRUE (panel->getNextButton().isShowing());
    EXPECT_TRUE (panel->getNextButton().isEnabled());
    EXPECT_FALSE (panel->getPrevButton().isEnabled());

    PeerInput (panel->getNextButton()).clickCentre();
    ASSERT_TRUE (listsPage (11, 20));
    EXPECT_TRUE (panel->getPrevButton().isEnabled());
    EXPECT_TRUE (panel->getNextButton().isEnabled());

    PeerInput (panel->getNextButton()).clickCentre();
    ASSERT_TRUE (listsPage (21, 25));
    EXPECT_FALSE (panel->getNextButton().isEnabled());   // the last page

    PeerInput (panel->getPrevButton()).clickCentre();
    ASSERT_TRUE (listsPage (11, 20));
    // Going back asks for page 2 a second time: pages already seen are fetched anew.
    EXPECT_EQ (pagesAsked(), juce::StringArray ("1", "2", "3", "2"));

    // Return on the text as it stands searches again, from the first page.
    search ({});
    ASSERT_TRUE (listsPage (1, 10));
    EXPECT_EQ (pagesAsked(), juce::StringArray ("1", "2", "3", "2", "1"));
    EXPECT_TRUE (panel->getNotice().isEmpty());
}

TEST_F (AudioSearchWindow, ASearchThatBringsNothingSaysWhy)
{
    ASSERT_TRUE (standin->isRunning());
    show();

    // getNotice only tells which text is set. This looks at the window's pixels as well, since a
    // notice could be set and yet be hidden or not painted.
    const auto noticeShows = [this]
    {
        // The notice is written under the centred box: text-coloured pixels there.
        const auto shown = windowPixels (*panel);
        const auto box = panel->getSearchBox().getBounds();
        const auto text = panel->findColour (StyleSheet::textColourId);
        int lit = 0;
        // A strip 20 pixels high, starting 8 below the box and reaching 40 past it on either side,
        // because the notice may be wider than the box.
        for (int y = box.getBottom() + 8; y < box.getBottom() + 28; ++y)
            for (int x = box.getX() - 40; x < box.getRight() + 40; ++x)
                lit += closeTo (shown.getPixelAt (x, y), text) ? 1 : 0;
        // More than 20 matching pixels are asked for, so a few stray ones of that colour do not
        // pass as text.
        return lit > 20;
    };

    search ("zzz");
    ASSERT_TRUE (pumpUntil ([this] { return panel->getNotice() == AudioSearchUI::noResultsText; }, 10000));
    // With no results the table gives way to the notice, which is drawn where its rows would be.
    EXPECT_FALSE (panel->getTable().isVisible());
    EXPECT_TRUE (pumpUntil (noticeShows, 3000));

    // Without the service: nothing set, then nobody answering.
    standin.reset();
    // An empty address means that no service is set; the other is a local port where nobody
    // listens. Both must end in the same notice.
    for (const auto* address : { "", "closed" })
    {
        SCOPED_TRACE (address);
        const auto base = juce::String (address).isEmpty() ? juce::String()
                                                           : "http://127.0.0.1:" + juce::String (StandinServer::closedPort()) + "/";
        ::setenv ("LUMENARA_SERVICE_URL", base.toRawUTF8(), 1);

        search ("drum");
        EXPECT_TRUE (pumpUntil ([this] { return panel->getNotice() == ServiceConnection::unreachableText; }, 10000));
        EXPECT_TRUE (pumpUntil (noticeShows, 3000));
    }
    ::setenv ("LUMENARA_SERVICE_URL", "", 1);
}

// The first preview is held back, so the second click comes while that fetch is still open. The
// player must drop the first one for the second, and the window must go on handling clicks
// meanwhile.
TEST_F (AudioSearchWindow, APreviewLoadsWhileTheWindowGoesOnAndOnlyTheLatestClickPlays)
{
    ASSERT_TRUE (standin->isRunning());
    // The test prepares the player itself, with blocks of 512 samples at 44100 Hz, as an audio
    // device would before it starts.
    player.prepareToPlay (512, 44100.0);

    // An answer that comes long after the time-out.
    juce::StringPairArray slow;
    slow.set ("delay_ms", "60000");
    standin->misbehave (clipPath (1), "slow", -1, slow);

    show();
    search ("loop");
    ASSERT_TRUE (listsPage (1, 10));

    clickPlay ("Loop 01");
    // Checked straight after the click: the answer is a minute away, so a click that fetched on
    // this thread could not have returned yet.
    EXPECT_TRUE (player.isLoading());
    ASSERT_TRUE (pumpUntil ([&] { return standin->requestsTo (clipPath (1)).size() == 1; }));
    EXPECT_TRUE (player.isLoading());

    clickPlay ("Loop 02");
    ASSERT_TRUE (pumpUntil ([&] { return ! player.isLoading(); }, 30000));
    EXPECT_TRUE (player.isPlaying());
    // The playing item is named by the row's download link, which tells the second clip from the
    // first.
    EXPECT_EQ (player.getPlayingItem(), panel->getResults().getChild (rowOf ("Loop 02"))["download_link"].toString());
    // Still one request: the dropped preview is not asked for again.
    EXPECT_EQ (standin->requestsTo (clipPath (1)).size(), 1);
    EXPECT_EQ (standin->requestsTo (clipPath (2)).size(), 1);

    // The player is shared data, so it is not left playing when the test is over.
    player.stop();
}

TEST_F (AudioSearchWindow, EachClickOnARowsPlaySquareFetchesItsPreviewOnceWhetherItPlaysOrNot)
{
    ASSERT_TRUE (standin->isRunning());
    player.prepareToPlay (512, 44100.0);

    const auto mp3 = makeTempFolder ("store-previews").getChildFile ("Silent Loop.mp3");
    writeSilentMp3 (mp3, 1.0);
    standin->addClip (5001, mp3);
    const juce::String mp3Path ("API/Media/1/Lumenara Synth/Silent Loop.mp3");
    // Builds a full address for a redirect, with the spaces escaped, since an address in a reply's
    // header cannot hold them.
    const auto at = [this] (const juce::String& path) { return standin->getBase() + path.replace (" ", "%20"); };

    juce::StringPairArray noise, slow;
    noise.set ("body_hex", "8f13a7c2e95b0d4461fa3c7e29b85d10c6e4f7a2931b5e08d7c6a4f2e1b3d597");
    slow.set ("delay_ms", "8000");
    standin->misbehave (clipPath (1), "html");
    standin->misbehave (clipPath (2), "reply", -1, noise);
    // Loop 3 is redirected to itself, so its requests run up to the limit: the first one and then
    // maxRedirects more. Loop 5 is sent on to the MP3, so its own path is asked for once.
    standin->redirect (clipPath (3), 302, at (clipPath (3)), -1);
    standin->misbehave (clipPath (4), "slow", -1, slow);
    standin->redirect (clipPath (5), 302, at (mp3Path), -1);

    // The order matters at the end: the last row is a clip that plays, and the check after the
    // loop presses that same row again.
    const struct { int loop; int fetches; bool plays; const char* what; } cases[] {
        { 1, 1, false, "an HTML page" },
        { 2, 1, false, "random bytes" },
        { 3, 1 + ServiceStream::maxRedirects, false, "a redirect loop, followed as far as it may be" },
        { 4, 1, false, "an answer after the time-out" },
        { 5, 1, true, "an MP3 through a redirect" },
        { 6, 1, true, "a clip" },
    };

    show();
    search ("loop");
    ASSERT_TRUE (listsPage (1, 10));

    for (const auto& c : cases)
    {
        const auto title = juce::String::formatted ("Loop %02d", c.loop);
        clickPlay (title);
        // The wait is far longer than the slowest answer, 8 seconds, so loading ends by the
        // player's own time-out and not by the test's.
        ASSERT_TRUE (pumpUntil ([&] { return ! player.isLoading(); }, 30000)) << c.what;
        EXPECT_EQ (player.isPlaying(), c.plays) << c.what;
        EXPECT_EQ (standin->requestsTo (clipPath (c.loop)).size(), c.fetches) << c.what;
    }

    // The request that followed the redirect is recorded under the MP3's own path, so it is
    // counted here and not in the table.
    EXPECT_EQ (standin->requestsTo (mp3Path).size(), 1);

    // A press on the row that plays stops it, and fetches nothing.
    ASSERT_TRUE (player.isPlaying());
    clickPlay ("Loop 06");
    EXPECT_FALSE (player.isPlaying());
    EXPECT_FALSE (player.isLoading());
    EXPECT_EQ (standin->requestsTo (clipPath (6)).size(), 1);
}

TEST_F (AudioSearchWindow, ABoughtClipShowsAsOwnedOffersItsDownloadAndIsNeverBoughtAgain)
{
    ASSERT_TRUE (standin->isRunning());
    juce::ValueTree user ("userData");
    user.setProperty ("id", 7, nullptr).setProperty ("email", "ann@example.org", nullptr).setProperty ("balance", 19.5, nullptr);
    API_Adaptor::setUserData (user);
    standin->setBalance (7, 19.5);

    // Not downloaded yet: a row whose download is there points to that file instead.
    SharedFolders::getUserFolder ("Downloads").deleteRecursively();

    show();
    // The full title narrows the list to one row, which is then in view and sits at index 0.
    search ("Loop 09");
    ASSERT_TRUE (pumpUntil ([this] { return titles() == juce::StringArray ("Loop 09"); }, 10000));
    // A ValueTree is a handle to shared data, so changes the purchase makes to this row can be
    // read through it later.
    const auto row = panel->getResults().getChild (0);

    auto* price = cell ("Loop 09", 4);
    ASSERT_NE (price, nullptr);
    EXPECT_EQ (price->getCellTextValue(), "$0.50");
    ASSERT_TRUE (price->getBuyButton()->isEnabled());

    PeerInput (*price->getBuyButton()).clickCentre();
    ASSERT_TRUE (pumpUntil ([&] { return (bool) row["owned"]; }, 10000));
    // Waited for separately, since the button may be updated some time after the row's data has
    // changed.
    ASSERT_TRUE (pumpUntil ([&] { return ! price->getBuyButton()->isEnabled(); }));
    EXPECT_EQ (price->getCellTextValue(), "Owned");
    EXPECT_EQ (row["path"].toString(), row["download_link"].toString());

    // Clicks on its button, however they come, and a double click on the row, buy nothing.
    PeerInput (*price->getBuyButton()).clickCentre();
    // This click does not pass through the window, so it reaches the button even where a mouse
    // click on a disabled one would be ignored.
    price->getBuyButton()->triggerClick();
    std::atomic<bool> clicksHandled { false };
    // triggerClick only posts a message. This call is posted after it, and messages are handled in
    // order, so once the flag is set the click has been dealt with and the counts below can be
    // trusted to include it.
    juce::MessageManager::callAsync ([&] { clicksHandled = true; });
    ASSERT_TRUE (pumpUntil ([&] { return clicksHandled.load(); }));

    // The double click goes to the artist cell, away from the price button, so that it counts as
    // one on the row.
    auto* artist = cell ("Loop 09", 2);
    ASSERT_NE (artist, nullptr);
    PeerInput (*artist).doubleClick (artist->getLocalBounds().getCentre().toFloat());

    // The double click downloads the clip itself, not its preview.
    EXPECT_TRUE (pumpUntil ([&] { return standin->requestsTo (clipPath (9)).size() >= 1; }, 10000));
    EXPECT_TRUE ((bool) row["owned"]);
    EXPECT_EQ (cell ("Loop 09", 4)->getCellTextValue(), "Owned");
    EXPECT_FALSE (cell ("Loop 09", 4)->getBuyButton()->isEnabled());
    // Counted last, after the clicks and the double click have had their effect.
    EXPECT_EQ (standin->requestsTo ("clip/purchase/").size(), 1);

    // The user data is static and outlives the fixture, so it is emptied for the tests that
    // follow.
    API_Adaptor::setUserData (juce::ValueTree ("userData"));
}

} // namespace audioSearchWindowTest

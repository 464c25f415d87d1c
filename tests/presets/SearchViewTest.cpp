// The search view and its result columns: the search field's hint and clear square, the local
// search merged with the store's (over real HTTP to the service stand-in), automatic paging,
// and the columns' tiles and rows over a results tree.

#include "framework/FrameworkTestProcessors.h"
#include "framework/globals.h"
#include "presets/BrowserShared.h"
#include "presets/views/PackItem.h"
#include "presets/PresetFolders.h"
#include "presets/views/PresetItem.h"
#include "presets/views/SearchLayout.h"
#include "library/LibraryFiles.h"
#include "library/LibraryManager.h"
#include "support/HostilePictures.h"
#include "online/JsonToJuceReader.h"
#include "support/StandinServer.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace searchViewTest
{
using namespace lumenara::test;

namespace
{
    const juce::String product ("Lumenara Synth");

    // Makes a press without a real mouse, placed relative to c, which is also given as the
    // component the event came from. The columns use that to tell which row was pressed.
    juce::MouseEvent pressAt (juce::Component& c, juce::Point<int> p, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), juce::ModifierKeys(),
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, now, p.toFloat(), now, clicks, false };
    }

    // A missing "packs" node or pack gives an invalid tree, on which further lookups find nothing.
    // The tests can therefore call this while the results are still empty.
    juce::ValueTree packNamed (const juce::ValueTree& results, const juce::String& name)
    {
        return results.getChildWithName ("packs").getChildWithProperty ("name", name);
    }

    // Collects all matches instead of stopping at the first, so that a test can tell one merged
    // row from two rows of the same name. Case is ignored.
    juce::Array<juce::ValueTree> itemsNamed (const juce::ValueTree& pack, const juce::String& name)
    {
        juce::Array<juce::ValueTree> found;
        for (const auto& item : pack.getChildWithName ("presets"))
            if (item["name"].toString().equalsIgnoreCase (name))
                found.add (item);
        return found;
    }

    // Counts the preset requests for one page. The page is passed as text because the recorded
    // form fields are compared as strings.
    int requestsForPage (const StandinServer& standin, const juce::String& page)
    {
        int n = 0;
        for (const auto& r : standin.requestsTo ("presets/get_presets/"))
            if (StandinServer::fieldsOf (r)["page"] == page)
                ++n;
        return n;
    }

    /** The stand-in's user signed in, for as long as this lives. */
    struct SignedIn
    {
        SignedIn()
        {
            shared->getUserData().setProperty ("id", 7, nullptr).setProperty ("email", "ann@example.org", nullptr)
                                 .setProperty ("balance", 20.0f, nullptr);
        }

        // Empties the shared user data, which other holders may keep alive beyond this object, so
        // that the next test starts signed out.
        ~SignedIn() { shared->getUserData().removeAllProperties (nullptr); }

        juce::SharedResourcePointer<MySharedData> shared;
    };

    struct SearchViewTest : ::testing::Test
    {
        void SetUp() override
        {
            PresetFolders::getUserPresets().deleteRecursively();
            PresetFolders::getMachinePresets().deleteRecursively();

            // The library's preset lists outlive a test, in memory and in its files: each test
            // starts from none.
            {
                // The inner block ends the hold on the lock and on the shared data before the
                // library's files are deleted.
                juce::SharedResourcePointer<MySharedData> shared;
                auto& library = shared->getLibrary();
                const juce::ScopedLock sl (library.getLock());
                library.getPresets().removeAllChildren (nullptr);
            }
            LibraryFiles::getFolder().deleteRecursively();
        }
    };
}

TEST_F (SearchViewTest, TheHintInAnyCaseAndTheClearSquareEndTheSearch)
{
    ScaleProcessor p (product);
    SearchLayout layout (&p);
    layout.setSize (300, 400);
    auto& box = layout.getSearchBox();
    auto& params = layout.getSearchParams();

    EXPECT_EQ (params.kind, SearchParameters::presetSearch);
    EXPECT_EQ (params.productName, product);
    EXPECT_FALSE (layout.getKindButton().isVisible());

    for (auto hint : { "search", "SEARCH", "SeArCh" })
    {
        // The synchronous notification runs the search field's listeners inside setText(), so the
        // parameters can be checked on the next line without pumping messages.
        box.setText ("pad", juce::sendNotificationSync);
        ASSERT_EQ (params.searchText, "pad");
        // Comparing two ValueTrees asks whether they refer to the same data, not whether their
        // contents are equal. A difference below therefore means that the search began with a new
        // results tree.
        const auto before = layout.getResults();

        box.setText (hint, juce::sendNotificationSync);
        EXPECT_TRUE (params.searchText.isEmpty()) << hint;
        EXPECT_NE (layout.getResults(), before) << "a cleared search starts again: " << hint;
        EXPECT_EQ (layout.getResults().getType().toString(), "Results");
    }

    // A press into the field while it shows the hint opens it on a blank, searching nothing.
    box.setText ("search", juce::sendNotificationSync);
    const auto results = layout.getResults();
    // Five pixels from the left is well away from the clear square at the right end, so this press
    // just opens the field.
    box.mouseDown (pressAt (box, { 5, 5 }));
    EXPECT_EQ (box.getText(), " ");
    EXPECT_EQ (layout.getResults(), results);

    // The "X" of a filled field clears it: the field shows the hint and the search restarts.
    box.setText ("lead", juce::sendNotificationSync);
    ASSERT_EQ (params.searchText, "lead");
    // Three pixels from the right edge falls within the clear square.
    box.mouseDown (pressAt (box, { box.getWidth() - 3, 5 }));
    EXPECT_EQ (box.getText(), "search");
    EXPECT_TRUE (params.searchText.isEmpty());
}

TEST_F (SearchViewTest, ANewSearchDropsTheMatchesOfTheOneItReplaced)
{
    ScaleProcessor p (product);
    for (auto name : { "Alpha Pad", "Beta Lead" })
        ASSERT_TRUE (p.saveCurrentPresetAs (name).wasOk());

    SearchLayout layout (&p);
    auto& box = layout.getSearchBox();
    // Whether an old search overlaps a new one is a matter of timing, so the change is repeated to
    // give a late match several chances to slip in.
    for (int round = 0; round < 5; ++round)
    {
        // The first search may end and hand its matches over before the second one starts.
        box.setText ("alpha", juce::sendNotificationSync);
        // Sleeping blocks this thread's message loop, so whatever is posted to it meanwhile is
        // still waiting when "beta" replaces the search.
        juce::Thread::sleep (50);
        box.setText ("beta", juce::sendNotificationSync);
    }

    // Asks the layout for its results on each call, because a new search replaces the tree and a
    // handle kept from before would go on showing the old one.
    const auto all = [&] { return packNamed (layout.getResults(), "All"); };
    ASSERT_TRUE (pumpUntil ([&] { return itemsNamed (all(), "Beta Lead").size() == 1; }, 10000));
    pumpUntil ([&] { return ! layout.isSearchingLocally(); }, 10000);
    // Gives matches that are still on their way time to arrive before the exact count is checked.
    pumpMessages (200);
    EXPECT_EQ (all().getChildWithName ("presets").getNumChildren(), 1);
    EXPECT_TRUE (itemsNamed (all(), "Alpha Pad").isEmpty());
}

TEST_F (SearchViewTest, DownloadedPresetsAreFiledByTheirFolderAndGoneOnesLeftOut)
{
    ScaleProcessor p (product);
    const auto downloads = SharedFolders::getUserFolder ("Downloads");
    // The name of the folder that holds the file, "Shared Pack", is the pack the preset is
    // expected under.
    const auto kept = downloads.getChildFile ("Shared Pack").getChildFile ("Kept.fx");
    kept.getParentDirectory().createDirectory();
    ASSERT_TRUE (kept.replaceWithText ("<Preset name=\"Kept\"/>"));

    // Three kinds of entry: one whose file exists, one whose path leads to no file, and one
    // without a path.
    for (auto [name, path] : { std::pair<juce::String, juce::String> { "Kept", kept.getFullPathName() },
                               { "Gone", downloads.getChildFile ("Shared Pack/Gone.fx").getFullPathName() },
                               { "Loose", {} } })
    {
        juce::ValueTree entry ("Preset");
        entry.setProperty ("name", name, nullptr).setProperty ("id", 900 + name.length(), nullptr);
        // Having no path is not the same as having a path to a missing file: "Loose" stays in the
        // list under "User", while "Gone" is dropped.
        if (path.isNotEmpty())
            entry.setProperty ("path", path, nullptr);
        p.presetsTree.appendChild (entry, nullptr);
    }

    SearchLayout layout (&p);
    ASSERT_TRUE (pumpUntil ([&] { return itemsNamed (packNamed (layout.getResults(), "User"), "Loose").size() == 1; }, 10000));
    EXPECT_EQ (itemsNamed (packNamed (layout.getResults(), "Shared Pack"), "Kept").size(), 1);
    EXPECT_TRUE (itemsNamed (packNamed (layout.getResults(), "All"), "Gone").isEmpty());
}

TEST_F (SearchViewTest, TheClipPlayerSearchesAudioAndShowsTheKindButton)
{
    // The processor's product name decides what the layout looks for: this one starts an audio
    // clip search, where the other tests' product starts a preset search.
    ScaleProcessor player (LibraryManager::audioProduct);
    SearchLayout layout (&player);
    EXPECT_EQ (layout.getSearchParams().kind, SearchParameters::audioClipSearch);
    EXPECT_TRUE (layout.getKindButton().isVisible());
    EXPECT_EQ (layout.getKindButton().getButtonText(), "Audio");

    // The button chooses between kinds of store content, so it goes away when the local library is
    // shown.
    layout.showLocalLibrary (true);
    EXPECT_FALSE (layout.getKindButton().isVisible());
}

TEST_F (SearchViewTest, ALocalPresetAndTheStoreItemOfTheSameIdOrNameBecomeOneRow)
{
    StandinServer standin;
    ASSERT_TRUE (standin.isRunning());

    ScaleProcessor p (product);
    // This preset shares its name with a store item, and "My Pad" shares nothing with the store,
    // so it must remain as a row of its own.
    ASSERT_TRUE (p.saveCurrentPresetAs ("Standin Preset 05").wasOk());
    ASSERT_TRUE (p.saveCurrentPresetAs ("My Pad").wasOk());

    juce::ValueTree renamed ("Preset");
    // This entry matches a store item by its id alone. Its name differs from "Standin Preset 03",
    // so a comparison by name would leave two rows.
    renamed.setProperty ("name", "Renamed Locally", nullptr).setProperty ("id", 3, nullptr).setProperty ("pack", "Night Pack", nullptr);
    p.presetsTree.appendChild (renamed, nullptr);

    SearchLayout layout (&p);
    layout.setSize (400, 500);

    // The store's twenty-eight presets on three pages, plus the one local preset it lacks.
    ASSERT_TRUE (pumpUntil ([&] { return packNamed (layout.getResults(), "All").getChildWithName ("presets").getNumChildren() >= 29; }, 20000));
    // The wait accepts 29 or more and the next check wants exactly 29, so an unmerged duplicate
    // shows up as a wrong count and not as a timeout.
    const auto all = packNamed (layout.getResults(), "All");
    EXPECT_EQ (all.getChildWithName ("presets").getNumChildren(), 29);

    const auto byName = itemsNamed (all, "Standin Preset 05");
    ASSERT_EQ (byName.size(), 1);
    EXPECT_TRUE (byName[0].hasProperty ("preview_link")) << "the store's item wins";

    // The store's item with id 3 has taken the place of the renamed local entry, so the local name
    // is gone and the store's name appears once.
    EXPECT_TRUE (itemsNamed (all, "Renamed Locally").isEmpty());
    ASSERT_EQ (itemsNamed (all, "Standin Preset 03").size(), 1);

    EXPECT_EQ (itemsNamed (packNamed (layout.getResults(), "User"), "My Pad").size(), 1);
    EXPECT_EQ (itemsNamed (packNamed (layout.getResults(), "Night Pack"), "Standin Preset 03").size(), 1);

    // The columns show a tile per pack, the first one focused with its rows.
    ASSERT_TRUE (pumpUntil ([&] { return layout.getColumns().getPresetColumn().getNumRows() >= 29; }, 5000));
    auto& tiles = layout.getColumns().getPackColumn();
    EXPECT_EQ (tiles.getFocusedPack()["name"].toString(), "All");
    EXPECT_EQ (tiles.getNumTiles(), layout.getResults().getChildWithName ("packs").getNumChildren());
}

TEST_F (SearchViewTest, EachBrowserListsItsOwnSearchFromItsFirstPage)
{
    StandinServer standin;
    ScaleProcessor p (product);

    // Lists the names in the layout's collecting pack "All", reading the current results tree on
    // each call.
    const auto listed = [] (SearchLayout& layout)
    {
        juce::StringArray names;
        for (const auto& item : packNamed (layout.getResults(), "All").getChildWithName ("presets"))
            names.add (item["name"].toString());
        return names;
    };
    const auto lists = [&] (SearchLayout& layout, const juce::String& name) { return listed (layout).contains (name); };

    // The synthesizer's own browser runs through the store's pages; a search and its clearing
    // start again at the first.
    SearchLayout first (&p);
    ASSERT_TRUE (pumpUntil ([&] { return listed (first).size() == 28; }, 20000)) << listed (first).joinIntoString (", ");
    first.getSearchBox().setText ("Preset 2", juce::sendNotificationSync);
    // "Preset 2" is part of "Standin Preset 25" but not of "Standin Preset 01". Asking for the one
    // and the absence of the other shows that the list was replaced, not added to.
    ASSERT_TRUE (pumpUntil ([&] { return lists (first, "Standin Preset 25") && ! lists (first, "Standin Preset 01"); }, 20000));

    {
        // A second browser opened meanwhile lists the whole store, and its own search changes
        // nothing in the first one's field or list.
        SearchLayout second (&p);
        // All 28 items are expected although the first browser is filtered at this moment, so the
        // two cannot be sharing a search text or a page number.
        ASSERT_TRUE (pumpUntil ([&] { return listed (second).size() == 28; }, 20000)) << listed (second).joinIntoString (", ");
        EXPECT_TRUE (second.getSearchBox().getText().equalsIgnoreCase (second.getSearchBox().getHintText()));

        second.getSearchBox().setText ("Preset 1", juce::sendNotificationSync);
        ASSERT_TRUE (pumpUntil ([&] { return lists (second, "Standin Preset 10") && ! lists (second, "Standin Preset 25"); }, 20000));
        // Leaves time for an effect on the first browser to show itself, since the checks that
        // follow are about nothing having changed.
        pumpMessages (300);
        EXPECT_TRUE (lists (first, "Standin Preset 25"));
        EXPECT_FALSE (lists (first, "Standin Preset 10"));
        EXPECT_EQ (first.getSearchBox().getText(), "Preset 2");
        EXPECT_EQ (first.getSearchParams().searchText, "Preset 2");
    }

    // An empty text ends the search just as the hint does, and the list must again fill up from
    // all the store's pages.
    first.getSearchBox().setText ({}, juce::sendNotificationSync);
    ASSERT_TRUE (pumpUntil ([&] { return listed (first).size() == 28; }, 20000)) << listed (first).joinIntoString (", ");
}

TEST_F (SearchViewTest, AStorePageAsksForTheNextUpToTheLimit)
{
    StandinServer standin;
    ScaleProcessor p (product);
    SearchLayout layout (&p);

    // The first search runs through the stand-in's three pages by itself.
    ASSERT_TRUE (pumpUntil ([&] { return requestsForPage (standin, "3") == 1; }, 20000));
    // Page 3 has been requested but its reply may still be on the way; it should be dealt with
    // before requests are counted.
    pumpMessages (500);

    struct Case { int page, pages; juce::String asked; bool asks; };
    // In each case "asked" is the page after the current one. Page 3 of 30 leads on to 4; page 20
    // is where the automatic paging stops although 30 exist; and 5 of 5 has nothing after it.
    for (const auto& c : { Case { 3, 30, "4", true }, Case { 20, 30, "21", false }, Case { 5, 5, "6", false } })
    {
        const auto before = requestsForPage (standin, c.asked);

        // The reply is made by hand with nothing but its pagination and given straight to the
        // layout, so any page numbers can be tried without the service having that many.
        juce::ValueTree reply ("response"), pagination ("pagination");
        pagination.setProperty ("page", c.page, nullptr).setProperty ("pages", c.pages, nullptr);
        reply.appendChild (pagination, nullptr);
        layout.addOnlineResults (reply);

        if (c.asks)
            EXPECT_TRUE (pumpUntil ([&] { return requestsForPage (standin, c.asked) == before + 1; }, 10000)) << c.page;
        else
        {
            // That nothing is requested can be seen only by waiting, so the messages run for a
            // while before the count is compared.
            pumpMessages (300);
            EXPECT_EQ (requestsForPage (standin, c.asked), before) << c.page;
        }
    }

    // A reply without children changes nothing, not even the page count.
    layout.getSearchParams().pageCount = 7;
    // The 7 was written in directly, so it would be lost if this reply were treated as one whose
    // page count is missing.
    layout.addOnlineResults (juce::ValueTree ("response"));
    EXPECT_EQ (layout.getSearchParams().pageCount, 7);
}

TEST_F (SearchViewTest, APageNumberOutOfRangeCountsAsMissing)
{
    StandinServer standin;
    ScaleProcessor p (product);
    SearchLayout layout (&p);
    ASSERT_TRUE (pumpUntil ([&] { return requestsForPage (standin, "3") == 1; }, 20000));
    pumpMessages (500);

    // 4294967326 is 30 past 2^32, where a plain cast to int lands; 1e999 is infinite. A page
    // count that is missing is 0: nothing more is asked for.
    struct Case { const char* reply; int pageCount; };
    // 4294967326 - 4294967296 = 30, the very count of the valid last case. A value that wrapped
    // round would therefore look usable and lead to a request for page 4.
    const Case cases[] = {
        { R"({"pagination": {"page": 3, "pages": 4294967326}})",  0 },
        { R"({"pagination": {"page": 3, "pages": 1e999}})",       0 },
        { R"({"pagination": {"page": 3, "pages": -1e999}})",      0 },
        { R"({"pagination": {"page": 3, "pages": 30}})",          30 },
    };

    for (const auto& c : cases)
    {
        // Counted anew for each case, because the last one really does ask for page 4.
        const auto before = requestsForPage (standin, "4");

        juce::ValueTree reply ("response");
        // Goes through the JSON reader, so that the numbers reach the layout in the types a parsed
        // reply gives them.
        ASSERT_TRUE (JsonToJuceReader().ReadJsonSynchronous (c.reply, reply));
        layout.addOnlineResults (reply);

        EXPECT_EQ (layout.getSearchParams().pageCount, c.pageCount) << c.reply;
        // The current page is 3 in all four replies, so a count above 3 means that there is a next
        // page.
        if (c.pageCount > 3)
            EXPECT_TRUE (pumpUntil ([&] { return requestsForPage (standin, "4") == before + 1; }, 10000)) << c.reply;
        else
        {
            pumpMessages (300);
            EXPECT_EQ (requestsForPage (standin, "4"), before) << c.reply;
        }
    }
}

TEST_F (SearchViewTest, ABoughtPresetIsOwnedWhereverItIsListed)
{
    StandinServer standin;
    ScaleProcessor p (product);
    SearchLayout layout (&p);
    SignedIn ann;
    const auto listed = [&] { return itemsNamed (packNamed (layout.getResults(), "All"), "Standin Preset 03"); };
    // Waits until both packs list the item, because the checks below read the first match from
    // each of them.
    ASSERT_TRUE (pumpUntil ([&] { return listed().size() == 1 && itemsNamed (packNamed (layout.getResults(), "Night Pack"), "Standin Preset 03").size() == 1; }, 20000));
    EXPECT_FALSE ((bool) listed()[0]["owned"]);

    // Buys through the library's client and not through the browser, so the layout has to learn of
    // the purchase from elsewhere.
    ASSERT_TRUE (ann.shared->getLibrary().getServiceClient().purchase_preset (3));

    // The same preset stands in two packs as separate matches, and both must become owned.
    EXPECT_TRUE (pumpUntil ([&] { return (bool) listed()[0]["owned"]
                                      && (bool) itemsNamed (packNamed (layout.getResults(), "Night Pack"), "Standin Preset 03")[0]["owned"]; }, 10000));
    // A neighbouring preset stays unowned, which shows that the purchase was matched to one item
    // and did not mark the whole list.
    EXPECT_FALSE ((bool) itemsNamed (packNamed (layout.getResults(), "All"), "Standin Preset 04")[0]["owned"]);
}

TEST_F (SearchViewTest, APressAtARowsEndDownloadsItsFileAndOnceItIsThereBuysIt)
{
    StandinServer standin;
    ScaleProcessor p (product);
    API_Adaptor searchClient;
    SearchCols cols (&p, searchClient);
    cols.setSize (400, 600);

    juce::ValueTree results ("results");
    // The tree is linked while it is still empty, so the rows can only come from the columns
    // following its later changes.
    cols.linkSearchResults (results);
    juce::ValueTree pack ("pack");
    pack.setProperty ("name", "All", nullptr);
    auto clip = juce::ValueTree ("object");
    clip.setProperty ("title", "Loop 01", nullptr).setProperty ("id", 1001, nullptr)
        .setProperty ("preview_link", standin.getBase() + "API/Media/1/Lumenara%20Synth/clips/Loop%2001_p.mp3", nullptr);
    pack.getOrCreateChildWithName ("presets", nullptr).appendChild (clip, nullptr);
    results.getOrCreateChildWithName ("packs", nullptr).appendChild (pack, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return cols.getPresetColumn().getNumRows() == 1; }));

    auto* row = cols.getPresetColumn().getRow (0);
    // The download's place on disk follows from the clip's address, so the test can work out the
    // expected file before anything has been fetched.
    const auto file = BrowserShared::getLocalFileForDownload (SearchCols::getAssetURL (clip));
    ASSERT_NE (file, juce::File());
    // The file must be missing at first, because whether it exists decides what a press at the
    // row's end does.
    EXPECT_FALSE (file.exists());

    cols.mouseDown (pressAt (*row, { row->getWidth() - 5, 5 }));
    EXPECT_TRUE (pumpUntil ([&] { return file.existsAsFile(); }, 10000)) << file.getFullPathName();
    // The first press fetches the file and nothing more; it must not also buy the clip.
    EXPECT_TRUE (standin.requestsTo ("clip/purchase/").isEmpty());

    // The user is signed in only now, so the download above took place without one. The same press
    // at the same spot then leads to a purchase, since the file is there.
    SignedIn ann;
    cols.mouseDown (pressAt (*row, { row->getWidth() - 5, 5 }));
    EXPECT_TRUE (pumpUntil ([&] { return standin.requestsTo ("clip/purchase/").size() == 1; }, 10000));
}

TEST_F (SearchViewTest, TheColumnsShowOneTilePerPackAndOneRowPerNamedItem)
{
    ScaleProcessor p (product);
    API_Adaptor searchClient;
    SearchCols cols (&p, searchClient);
    cols.setSize (400, 600);

    juce::ValueTree results ("results");
    cols.linkSearchResults (results);

    auto packs = results.getOrCreateChildWithName ("packs", nullptr);
    juce::ValueTree first ("pack");
    first.setProperty ("name", "All", nullptr);
    auto list = first.getOrCreateChildWithName ("presets", nullptr);
    // Three items with a nameless one in the middle: two rows are expected, so a row's index need
    // not be its item's index in the tree.
    for (auto name : { "A", "", "C" })
    {
        juce::ValueTree item ("Preset");
        if (juce::String (name).isNotEmpty())
            item.setProperty ("name", name, nullptr);
        list.appendChild (item, nullptr);
    }
    packs.appendChild (first, nullptr);

    ASSERT_TRUE (pumpUntil ([&] { return cols.getPresetColumn().getNumRows() == 2; }));
    auto& tiles = cols.getPackColumn();
    EXPECT_EQ (tiles.getNumTiles(), 1);
    EXPECT_EQ (tiles.getFocusedPack(), first);
    // Row 1 belongs to the third item, as the second has no name and is skipped.
    EXPECT_EQ (cols.getPresetColumn().getRow (1)->getNode()["name"].toString(), "C") << "the nameless item gets no row";

    juce::ValueTree same ("pack");
    // A second pack with a name already shown gets no tile of its own, so three packs in the tree
    // make two tiles.
    same.setProperty ("name", "All", nullptr);
    packs.appendChild (same, nullptr);
    juce::ValueTree other ("pack");
    other.setProperty ("name", "Night Pack", nullptr);
    packs.appendChild (other, nullptr);
    pumpMessages (100);
    EXPECT_EQ (tiles.getNumTiles(), 2);

    // An item added to the focused pack's list gets its row; the column grows by one row.
    juce::ValueTree added ("Preset");
    added.setProperty ("name", "D", nullptr);
    list.appendChild (added, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return cols.getPresetColumn().getNumRows() == 3; }));
    // Three rows make the column four row heights tall: it keeps one row height more than it has
    // rows.
    EXPECT_EQ (cols.getPresetColumn().getHeight(), SearchCols::PresetColumn::rowHeight * 4);

    // Only the focused tile is as high as the column is wide.
    EXPECT_EQ (tiles.getTile (0)->getHeight(), juce::jmin (200, tiles.getWidth()));
    EXPECT_EQ (tiles.getTile (1)->getHeight(), juce::jmin (200, tiles.getWidth() / 2));
    EXPECT_FALSE (tiles.getTile (0)->getViewButton().isVisible()) << "the collecting pack has no buttons";
}

TEST_F (SearchViewTest, AStaffPictureDroppedOnAPackTileBecomesThePacksPicture)
{
    StandinServer standin;
    ASSERT_TRUE (standin.isRunning()) << "python3 and tools/service-standin/standin.py are needed";

    juce::SharedResourcePointer<MySharedData> shared;
    shared->update_VQ_UserData (juce::ValueTree ("user").setProperty ("email", "staff@harrowmint.software", nullptr).setProperty ("id", 7, nullptr));
    // Asserted first, so that a later failure is not mistaken for a drop made by someone who is
    // not staff.
    ASSERT_TRUE (shared->isUserAdmin());

    ScaleProcessor p (product);
    API_Adaptor searchClient;
    SearchCols cols (&p, searchClient);
    cols.setSize (400, 600);
    juce::ValueTree results ("results");
    cols.linkSearchResults (results);
    auto packs = results.getOrCreateChildWithName ("packs", nullptr);
    packs.appendChild (juce::ValueTree ("pack").setProperty ("name", "Night Pack", nullptr).setProperty ("id", 101, nullptr), nullptr);
    // Of the two packs this one has a producer, and it is the one whose picture is expected at the
    // audio packs' endpoints.
    packs.appendChild (juce::ValueTree ("pack").setProperty ("name", "Drum Pack", nullptr).setProperty ("id", 201, nullptr)
                                               .setProperty ("producer", "Standin Artist", nullptr), nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return cols.getPackColumn().getNumTiles() == 2; }));

    const auto picture = makeTempFolder ("drops").getChildFile ("cover.png");
    {
        // The inner block closes the stream, so that the whole picture is on disk before it is
        // read back for comparison.
        juce::Image image (juce::Image::RGB, 16, 16, true);
        image.clear (image.getBounds(), juce::Colours::orange);
        juce::FileOutputStream out (picture);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }
    juce::MemoryBlock bytes;
    ASSERT_TRUE (picture.loadFileAsData (bytes));

    // A preset pack's picture and an audio pack's go to their own endpoints, and the pack's
    // information, asked for again, brings the picture's new address into the library.
    struct Case { int tile; int id; const char* update; const char* info; const char* product; const char* key; };
    const Case cases[] = { { 0, 101, "presets/pack/update/", "presets/get_pack/", "Lumenara Synth", "image" },
                           { 1, 201, "clips/pack/update/", "clip/get_pack_info/", LibraryManager::audioProduct, "artwork_link" } };

    // What the library holds of a pack, read without asking the service.
    auto pictureOf = [&] (const Case& c)
    {
        // The lock is held for the whole lookup, and the address leaves it as a string, so no part
        // of the library's tree is used after the lock is released.
        const juce::ScopedLock sl (shared->getLibrary().getLock());
        return shared->getLibrary().getPacks().getChildWithName (c.product).getChildWithProperty ("id", c.id)[c.key].toString();
    };

    for (const auto& c : cases)
    {
        auto* tile = cols.getPackColumn().getTile (c.tile);
        ASSERT_TRUE (tile->isInterestedInFileDrag ({ picture.getFullPathName() }));
        tile->filesDropped ({ picture.getFullPathName() }, 10, 10);

        // This one wait covers the upload, the second request for the pack's information and the
        // library's update, hence the long limit.
        ASSERT_TRUE (pumpUntil ([&] { return pictureOf (c).contains ("packs/images/"); }, 60000)) << c.update;
        const auto uploads = standin.requestsTo (c.update);
        ASSERT_EQ (uploads.size(), 1) << c.update;
        EXPECT_EQ (StandinServer::fieldsOf (uploads[0])["id"], juce::String (c.id));
        EXPECT_EQ (uploads[0]["files"][0]["name"].toString(), "pack_image");
        EXPECT_EQ (uploads[0]["files"][0]["content_type"].toString(), "image");
        EXPECT_EQ (standin.requestsTo (c.info).size(), 1) << c.info;

        juce::MemoryBlock served;
        // Fetches the picture from its new address. The bytes must equal the dropped file's, so
        // the picture may not be encoded again on the way.
        juce::URL (pictureOf (c)).readEntireBinaryStream (served);
        EXPECT_EQ (served, bytes) << c.update;
    }

    // Anything but a picture is not sent.
    const auto text = makeTempFolder ("drops").getChildFile ("notes.txt");
    text.replaceWithText ("not a picture");
    // Calls filesDropped() without asking isInterestedInFileDrag() first, so the drop itself has
    // to turn the file away.
    cols.getPackColumn().getTile (0)->filesDropped ({ text.getFullPathName() }, 10, 10);
    pumpMessages (300);
    // The one request counted here is the upload from the first case.
    EXPECT_EQ (standin.requestsTo ("presets/pack/update/").size(), 1);

    // The staff user sits in the shared data and would otherwise still be signed in for later
    // tests.
    shared->getUserData().removeAllProperties (nullptr);
}

TEST_F (SearchViewTest, APackTileShowsItsDownloadedPictureAndDropsOneThatCannotBeShown)
{
    API_Adaptor searchClient;
    const juce::URL address ("https://example.org/packs/images/cover.png");
    // The pictures are written where the download of this address would be stored, so the tile
    // finds a finished file there.
    const auto local = BrowserShared::getLocalFileForDownload (address);
    ASSERT_TRUE (local.getParentDirectory().createDirectory().wasOk());

    const auto sound = hostile::png (hostile::testPicture (juce::Image::RGB, 40, 30));
    // The damaged picture has a wrong checksum on its image data. The last one states 60000 x
    // 60000 in a file that holds a 40 x 30 picture, so it has to be refused by its stated size.
    const struct { const char* what; juce::MemoryBlock bytes; bool shown; } cases[] = {
        { "a sound picture", sound, true },
        { "a GIF", hostile::gif(), false },
        { "a damaged picture", hostile::pngEdited (sound, "IDAT", [] (hostile::PngChunk& c) { c.rightCrc = false; }), false },
        { "a picture declaring 60000 x 60000", hostile::pngDeclaring (sound, 60000, 60000), false },
    };

    for (const auto& c : cases)
    {
        // Written again for each case, because a picture that cannot be shown is deleted by the
        // tile that tried it.
        ASSERT_TRUE (local.replaceWithData (c.bytes.getData(), c.bytes.getSize())) << c.what;
        // A new tile per case, since the picture is loaded while the tile is constructed;
        // hasImage() gives its answer straight away.
        SearchCols::PackColumn::PackItem tile (juce::ValueTree ("pack").setProperty ("name", "Night Pack", nullptr)
                                                                       .setProperty ("id", 101, nullptr)
                                                                       .setProperty ("image_link", address.toString (false), nullptr),
                                               searchClient);
        EXPECT_EQ (tile.hasImage(), c.shown) << c.what;
        EXPECT_EQ (local.existsAsFile(), c.shown) << c.what << ": one that cannot be shown is fetched again";
    }
}

TEST_F (SearchViewTest, AShortListOfABiggerPackAsksForItsItemsUnlessItCanScroll)
{
    StandinServer standin;
    ScaleProcessor p (product);

    // Counts the requests that name pack 101, which leaves out searches not tied to a pack.
    const auto askedForPack = [&]
    {
        int n = 0;
        for (const auto& r : standin.requestsTo ("presets/get_presets/"))
            n += StandinServer::fieldsOf (r)["pack_id"] == "101" ? 1 : 0;
        return n;
    };

    // The ten rows fit into a height of 600 but not into 100, which gives one list without a
    // scroll bar and one with it.
    for (const auto height : { 600, 100 })
    {
        API_Adaptor searchClient;
        SearchCols cols (&p, searchClient);
        cols.setSize (400, height);

        juce::ValueTree results ("results");
        cols.linkSearchResults (results);
        juce::ValueTree pack ("pack");
        // The pack claims 30 presets while its list holds 10, so 20 are still to be fetched.
        pack.setProperty ("name", "Night Pack", nullptr).setProperty ("id", 101, nullptr).setProperty ("preset_count", 30, nullptr);
        auto list = pack.getOrCreateChildWithName ("presets", nullptr);
        for (int i = 1; i <= 10; ++i)
            list.appendChild (juce::ValueTree ("object").setProperty ("name", "Standin Preset " + juce::String (i), nullptr), nullptr);

        const auto before = askedForPack();
        // The pack is attached last, so the columns first see it with its count and its ten items
        // in place. The requests are counted just before, as attaching it may start one.
        results.getOrCreateChildWithName ("packs", nullptr).appendChild (pack, nullptr);
        ASSERT_TRUE (pumpUntil ([&] { return cols.getPresetColumn().getNumRows() == 10; }));

        const auto scrolls = cols.getItemViewport().getVerticalScrollBar().isVisible();
        // Confirms that each height produces the situation it was chosen for, before the result is
        // judged.
        EXPECT_EQ (scrolls, height < 200);

        if (scrolls)
        {
            pumpMessages (300);
            EXPECT_EQ (askedForPack(), before) << "a list that scrolls pages by its scroll bar";
        }
        else
        {
            EXPECT_TRUE (pumpUntil ([&] { return askedForPack() > before; }, 10000));
        }
    }
}

TEST_F (SearchViewTest, TheListsShowOnlyWholeTilesAndRowsAtAnySizeAndScroll)
{
    ScaleProcessor p (product);
    juce::ValueTree results ("results");
    auto packs = results.getOrCreateChildWithName ("packs", nullptr);
    for (int k = 1; k <= 5; ++k)
    {
        juce::ValueTree pack ("pack");
        pack.setProperty ("name", "Pack " + juce::String (k), nullptr);
        auto list = pack.getOrCreateChildWithName ("presets", nullptr);
        for (int i = 1; i <= 40; ++i)
            list.appendChild (juce::ValueTree ("Preset").setProperty ("name", "Preset " + juce::String (i), nullptr), nullptr);
        packs.appendChild (pack, nullptr);
    }

    // Every row the viewport shows is whole, and the next one would not have fitted.
    const auto expectWholeRows = [] (WholeRowViewport& viewport, const juce::String& where)
    {
        // The view area is given in the content's coordinates, as are the rows' bounds, so the two
        // can be compared directly at any scroll position.
        const auto shown = viewport.getViewArea();
        // The room is the space the viewport may take up; its actual bounds can be smaller,
        // because it is trimmed to whole rows.
        const auto room = viewport.getAvailableBounds();
        EXPECT_TRUE (room.contains (viewport.getBounds())) << where;

        for (auto* row : viewport.getViewedComponent()->getChildren())
        {
            // A row that touches the view must lie wholly inside it. The next one, starting less
            // than 3 pixels below, must not fit the room: with rows of 30 in a room of 100, the
            // view ends at 90 and the next row would end at 120.
            const auto b = row->getBounds();
            if (b.intersects (shown))
                EXPECT_TRUE (shown.contains (b)) << where << ": row at " << b.toString() << " cut by " << shown.toString();
            else if (b.getY() >= shown.getBottom() && b.getY() < shown.getBottom() + 3)
                EXPECT_GT (b.getBottom() - shown.getY(), room.getHeight()) << where << ": room left for " << b.toString();
        }
    };

    for (const auto size : { juce::Point<int> (400, 457), { 400, 503 }, { 520, 611 }, { 310, 389 } })
    {
        API_Adaptor searchClient;
        SearchCols cols (&p, searchClient);
        cols.setSize (size.x, size.y);
        // The results are already full when they are linked here, so the columns must also build
        // their lists from what a tree holds at the start.
        cols.linkSearchResults (results);
        ASSERT_TRUE (pumpUntil ([&] { return cols.getPresetColumn().getNumRows() == 40 && cols.getPackColumn().getNumTiles() == 5; }));

        for (auto* viewport : { &cols.getPackViewport(), &cols.getItemViewport() })
        {
            const auto where = size.toString() + (viewport == &cols.getPackViewport() ? " tiles" : " rows");
            // Without a scroll bar there would be nothing to scroll, and the position checks below
            // would prove nothing.
            ASSERT_TRUE (viewport->getVerticalScrollBar().isVisible()) << where;
            expectWholeRows (*viewport, where);

            // A scroll to anywhere lands on a row's top; even the smallest one moves by a row.
            for (const auto y : { 7, 33, 151, 1 << 20 })
            {
                // The last position, 1 << 20 = 1048576, lies far beyond the content, so the
                // viewport has to stop at its end.
                viewport->setViewPosition (0, y);
                expectWholeRows (*viewport, where + " at " + juce::String (y));
            }

            // Relies on the loop above having finished with the position past the end; the view is
            // still there.
            const auto atEnd = viewport->getViewArea();
            const auto& rows = viewport->getViewedComponent()->getChildren();
            EXPECT_TRUE (atEnd.contains (rows.getLast()->getBounds())) << where << ": the last row shows whole at the end";

            viewport->setViewPosition (0, 0);
            // Reads the topmost position instead of assuming 0, since the first row need not begin
            // at the content's edge.
            const auto top = viewport->getViewPositionY();
            // One pixel down has to go on to the next row's top. Snapping to the nearest row would
            // fall back to where it was, and small scrolls would never get anywhere.
            viewport->setViewPosition (0, top + 1);
            EXPECT_GT (viewport->getViewPositionY(), top + 1) << where;
            const auto next = viewport->getViewPositionY();
            // The same the other way: one pixel up from the second row must lead back to the
            // first, so the rounding follows the direction of the scroll.
            viewport->setViewPosition (0, next - 1);
            EXPECT_EQ (viewport->getViewPositionY(), top) << where;
        }
    }
}

} // namespace searchViewTest

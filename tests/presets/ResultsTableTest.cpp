// The results table: readable cell texts, columns made from a row's keys, sorting, paging at
// the bottom of the list, the buy button and a row's preview (over real HTTP to the service
// stand-in).

#include "presets/views/CellComponent.h"
#include "presets/views/ValueTreeTable.h"
#include "framework/MySharedData.h"
#include "library/LibraryManager.h"
#include "library/PreviewPlayer.h"
#include "online/ServiceEndpoint.h"
#include "support/MessagePump.h"
#include "support/StandinServer.h"
#include "ui/style/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace resultsTableTest
{
using namespace lumenara::test;

namespace
{
    // Builds a detached "object" node from the given pairs. A property that is left out stays
    // absent, which is a different input from one set to zero, and several cases below depend on
    // that difference.
    juce::ValueTree row (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        juce::ValueTree node ("object");
        for (const auto& [key, value] : properties)
            node.setProperty (key, value, nullptr);
        return node;
    }

    /** The stand-in's user, signed in for as long as this lives. */
    struct SignedIn
    {
        SignedIn()
        {
            user.setProperty ("id", 7, nullptr).setProperty ("email", "ann@example.org", nullptr).setProperty ("balance", 20.0f, nullptr);
            API_Adaptor::setUserData (user);
        }

        // Puts an empty "userData" tree in place of the user, because the user is set through a
        // static function and would otherwise still be signed in when the next test runs.
        ~SignedIn()     { API_Adaptor::setUserData (juce::ValueTree ("userData")); }

        juce::ValueTree user { "userData" };
    };

    /** A table of one row with the columns "title" and "price", laid out. */
    struct PriceTable
    {
        // A juce::ValueTree is a handle to shared data, so moving it in makes no copy of the rows:
        // what the table writes to a row can be read through the caller's own handle.
        explicit PriceTable (juce::ValueTree r) : results (std::move (r))
        {
            table.setSize (400, 100);
            table.setColumnNames ({ "title", "price" });
            // Makes the list box take up the row count and build its row components now, so that
            // priceCell() finds a cell without the message loop having to run first.
            table.getTable().updateContent();
        }

        // Column ids count from 1 in the order given to setColumnNames(), so 2 is "price". The
        // result is null when there is no such cell or it is of another type, which is why the
        // tests assert on it before using it.
        CellComponent* priceCell()  { return dynamic_cast<CellComponent*> (table.getTable().getCellComponent (2, 0)); }

        // The order of these members matters: the table is built from the other two, so they must
        // be constructed before it, and they are destroyed after it.
        juce::ValueTree results;
        API_Adaptor client;
        ValueTreeTable table { results, client };
    };

    // Lists the header's names from left to right. The false arguments make the header count
    // hidden columns as well, so a column that was merely made invisible would still turn up here.
    juce::StringArray columnNames (juce::TableListBox& table)
    {
        juce::StringArray names;
        auto& header = table.getHeader();
        for (int i = 0; i < header.getNumColumns (false); ++i)
            names.add (header.getColumnName (header.getColumnIdOfIndex (i, false)));
        return names;
    }
}

TEST (ResultsTable, CellsShowPricesLengthsTemposAndNamesReadably)
{
    // Where two properties could fill a column, a row holding both shows which one wins: artist
    // beats username, and pack_name beats pack. Names get a capital first letter and keep the
    // rest, so "loop one" becomes "Loop one".
    struct Case { const char* column; juce::ValueTree node; juce::String shown; };
    // A missing or zero price reads as owned, and decimals appear when they are needed: 5 gives
    // $5, 4.5 gives $4.50. Lengths are cut to whole seconds, so 59.9 gives 00:59, and the hours
    // appear from 3600 on: 3725 is 3600 + 2 * 60 + 5, shown as 1:02:05.
    const Case cases[] = {
        { "price",  row ({ { "price", 0 } }),                       "Owned" },
        { "price",  row ({}),                                       "Owned" },
        { "price",  row ({ { "price", 5 }, { "owned", true } }),    "Owned" },
        { "price",  row ({ { "price", 5 } }),                       "$5" },
        { "price",  row ({ { "price", 4.5 } }),                     "$4.50" },
        { "length", row ({ { "length", 187 } }),                    "03:07" },
        { "length", row ({ { "length", 59.9 } }),                   "00:59" },
        { "length", row ({ { "length", 3600 } }),                   "1:00:00" },
        { "length", row ({ { "length", 3725 } }),                   "1:02:05" },
        { "length", row ({}),                                       "00:00" },
        { "bpm",    row ({ { "bpm", 92.7 } }),                      "92" },
        { "bpm",    row ({}),                                       "0" },
        { "user",   row ({ { "user_name", "ann" } }),               "Ann" },
        { "user",   row ({ { "artist", "bo" }, { "username", "x" } }), "Bo" },
        { "artist", row ({ { "producer_name", "cy" } }),            "Cy" },
        { "name",   row ({ { "title", "loop one" } }),              "Loop one" },
        { "preset", row ({ { "presetName", "warm" } }),             "Warm" },
        { "pack",   row ({ { "pack", "a" }, { "pack_name", "night pack" } }), "Night pack" },
        { "group",  row ({ { "group_name", "keys" } }),             "Keys" },
        { "tags",   row ({}),                                       "-" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (CellComponent::getCellTextValue (c.node, c.column), c.shown) << c.column << " " << c.node.toXmlString();
}

TEST (ResultsTable, TheFirstRowMakesTheColumnsAndNamedColumnsAreShownEvenIfHidden)
{
    juce::ValueTree results ("results");
    API_Adaptor client;
    ValueTreeTable table (results, client);
    table.setSize (600, 300);
    table.makeColumnInvisible ("id");
    EXPECT_TRUE (columnNames (table.getTable()).isEmpty());

    // Appending the row is all it takes to get columns; the table follows the tree. From these
    // four keys "id" is left out because it was hidden, "_x" gets no column, "pack_name" appears
    // as "pack", and an unnamed column stands in front.
    results.appendChild (row ({ { "title", "A" }, { "id", 4 }, { "pack_name", "P" }, { "_x", 1 } }), nullptr);
    EXPECT_EQ (columnNames (table.getTable()), juce::StringArray ({ "", "pack", "title" }));
    EXPECT_EQ (table.getNumRows(), 1);

    // Explicit names replace the columns made from the row. Naming "id" also takes it off the
    // hidden list, and "price" gets its column although the row has no such key.
    table.setColumnNames ({ "title", "id", "price" });
    EXPECT_EQ (columnNames (table.getTable()), juce::StringArray ({ "title", "id", "price" }));
    EXPECT_FALSE (table.getHiddenColumns().contains ("id"));
}

TEST (ResultsTable, SortingIsNaturalAscendingAndPutsEmptyRowsLast)
{
    juce::ValueTree results ("results");
    // The empty title becomes a node without any property, so this checks the place of a row that
    // lacks the sorted key, which reads as an empty string.
    for (auto* title : { "item 10", "", "Item 2", "item 1" })
        results.appendChild (juce::String (title).isEmpty() ? juce::ValueTree ("object") : row ({ { "title", title } }), nullptr);

    API_Adaptor client;
    ValueTreeTable table (results, client);
    table.setColumnNames ({ "title" });

    // The expected order is the same for both directions: the second argument of
    // sortOrderChanged() does not reverse the list.
    for (bool forwards : { true, false })
    {
        table.sortOrderChanged (1, forwards);
        juce::StringArray order;
        // The sort moves the children of the results tree itself, so the new order is read from
        // the tree and not from the table. Natural order ignores case and compares numbers by
        // value, which puts "Item 2" before "item 10".
        for (const auto& child : results)
            order.add (child["title"].toString());
        EXPECT_EQ (order, juce::StringArray ({ "item 1", "Item 2", "item 10", "" }));
    }
}

TEST (ResultsTable, TheWheelAtTheBottomAsksForOneMorePageAndMovesTheListBack)
{
    StandinServer standin;
    API_Adaptor client;

    juce::ValueTree results ("results");
    // Forty rows are far more than a table 120 pixels high can show, so top and bottom are
    // different scroll positions.
    for (int i = 0; i < 40; ++i)
        results.appendChild (row ({ { "title", "Loop " + juce::String (i) } }), nullptr);

    ValueTreeTable table (results, client);
    table.setSize (300, 120);
    table.setColumnNames ({ "title" });

    SearchParameters search;
    search.kind = SearchParameters::presetSearch;
    search.productName = "Lumenara Synth";
    search.page = 1;
    search.pageCount = 3;
    // The table works out the next request from its client's search parameters. With page 1 of 3
    // shown, the one to expect is 1 + 1 = 2.
    client.searchParameters = search;

    // Counts just the requests whose page field is "2", so that other requests to the same
    // endpoint cannot change the result.
    const auto pageTwo = [&]
    {
        int n = 0;
        for (const auto& r : standin.requestsTo ("presets/get_presets/"))
            n += StandinServer::fieldsOf (r)["page"] == "2" ? 1 : 0;
        return n;
    };

    // The second value is the vertical movement; a negative one scrolls down, towards the end of
    // the list.
    const juce::MouseWheelDetails wheel { 0.0f, -1.0f, false, false, false };
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0, 0, 0, 0,
                              &table, &table, now, {}, now, 1, false);

    table.mouseWheelMove (e, wheel);
    // A request may go out after mouseWheelMove() has returned, so the messages are pumped for a
    // while before the count. Counting at once could miss a page that was wrongly asked for.
    pumpMessages (300);
    EXPECT_EQ (pageTwo(), 0) << "at the top nothing is asked for";

    table.getTable().setVerticalPosition (1.0);
    table.mouseWheelMove (e, wheel);
    EXPECT_TRUE (pumpUntil ([&] { return pageTwo() == 1; }, 10000));
    // After asking, the table moves the list from 1.0 back to about 0.95, which takes it off the
    // bottom.
    EXPECT_NEAR (table.getTable().getVerticalPosition(), 0.95, 0.01);
}

TEST (ResultsTable, OnlyWhatHasAPriceAndIsNotOwnedCanBeBought)
{
    juce::ValueTree results ("results");
    API_Adaptor client;
    ValueTreeTable table (results, client);

    struct Case { juce::ValueTree node; bool buyable; };
    const Case cases[] = {
        { row ({ { "price", 0.5 } }),                    true },
        { row ({ { "price", 3 } }),                      true },
        { row ({ { "price", 3 }, { "owned", true } }),   false },
        { row ({ { "price", 0 } }),                      false },
        { row ({}),                                      false },
    };

    for (const auto& c : cases)
    {
        // The column is written "Price" here and "price" in PriceTable, and both get a buy button,
        // so the column's name is matched without regard to case.
        CellComponent cell (&table, c.node, "Price");
        // The button exists even for owned and free rows; what changes from case to case is
        // whether it is enabled.
        ASSERT_NE (cell.getBuyButton(), nullptr);
        EXPECT_EQ (cell.getBuyButton()->isEnabled(), c.buyable) << c.node.toXmlString();
    }

    EXPECT_EQ (CellComponent (&table, row ({ { "price", 3 } }), "title").getBuyButton(), nullptr);
}

TEST (ResultsTable, TheBuyButtonBuysAStorePresetAndMarksItOwned)
{
    StandinServer standin;
    const SignedIn signedIn;

    juce::ValueTree results ("results");
    // This property decides which endpoint a purchase goes to. With "presets" it is
    // presets/purchase/; the clip test below leaves the property out and its purchases arrive at
    // clip/purchase/.
    results.setProperty ("searchtype", "presets", nullptr);
    results.appendChild (row ({ { "title", "Standin Preset 03" }, { "id", 3 }, { "price", 1.5 }, { "owned", false } }), nullptr);

    PriceTable table (results);
    auto* cell = table.priceCell();
    ASSERT_NE (cell, nullptr);
    ASSERT_NE (cell->getBuyButton(), nullptr);
    // triggerClick() posts the click as a message, so nothing happens until pumpUntil() runs the
    // message loop.
    cell->getBuyButton()->triggerClick();

    EXPECT_TRUE (pumpUntil ([&] { return (bool) results.getChild (0)["owned"]; }, 10000));
    EXPECT_EQ (standin.requestsTo ("presets/purchase/").size(), 1);
}

TEST (ResultsTable, AClipBoughtThroughTheTableIsOwnedFromThenOnAndNeverBoughtAgain)
{
    StandinServer standin;
    ASSERT_TRUE (standin.isRunning()) << "python3 and tools/service-standin/standin.py are needed";
    const SignedIn signedIn;

    // Clip 1004 the user bought elsewhere: the service answers "Already Owned".
    API_Adaptor::staticAPICall (ServiceEndpoint::forPath ("clip/purchase/").withParameter ("user_id", "7").withParameter ("clip_id", "1004"));

    // Both rows start with owned set to false. For 1004 the service refuses the sale as already
    // made, and that answer has to mark the row as owned just as a fresh purchase does.
    const struct { int id; const char* what; } cases[] { { 1003, "bought now" }, { 1004, "bought before" } };

    for (const auto& c : cases)
    {
        juce::ValueTree results ("results");
        results.appendChild (row ({ { "title", "Loop" }, { "id", c.id }, { "price", 0.5 }, { "owned", false } }), nullptr);
        const auto clip = results.getChild (0);

        PriceTable table (results);
        auto* cell = table.priceCell();
        ASSERT_NE (cell, nullptr);
        // The call made above and the earlier round have reached this endpoint too, so the count
        // is taken anew and compared as a difference.
        const auto before = standin.requestsTo ("clip/purchase/").size();

        // A second click while the purchase is under way, and one once the clip is owned.
        cell->getBuyButton()->triggerClick();
        cell->getBuyButton()->triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return (bool) clip["owned"]; })) << c.what;
        EXPECT_EQ (cell->getCellTextValue(), "Owned") << c.what;
        EXPECT_FALSE (cell->getBuyButton()->isEnabled()) << c.what;

        cell->getBuyButton()->triggerClick();
        // Goes past the disabled button straight to the purchase function, so the table itself
        // must also turn down a clip that is already owned.
        table.table.purchase_clip (c.id);
        std::atomic<bool> clicksHandled { false };
        // This message is queued behind the click posted above. Once the flag is set, that click
        // has been handled, and the count below covers all four attempts to buy.
        juce::MessageManager::callAsync ([&] { clicksHandled = true; });
        ASSERT_TRUE (pumpUntil ([&] { return clicksHandled.load(); }));
        EXPECT_EQ (standin.requestsTo ("clip/purchase/").size(), before + 1) << c.what;
    }
}

TEST (ResultsTable, ARowWithoutLinksPreviewsItsClipByNumber)
{
    StandinServer standin;
    ASSERT_TRUE (standin.isRunning()) << "python3 and tools/service-standin/standin.py are needed";
    juce::SharedResourcePointer<MySharedData> shared;
    auto& player = shared->getPreviewPlayer();
    // Sets the rate that the preview's length is measured in: half a second at 44100 Hz is 22050
    // samples, and the check below allows 2 either way.
    player.prepareToPlay (512, 44100.0);

    juce::ValueTree results ("results");
    results.appendChild (row ({ { "title", "Loop 03" }, { "id", 1003 } }), nullptr);
    API_Adaptor client;
    ValueTreeTable table (results, client);
    table.setSize (400, 100);
    table.setColumnNames ({ "title" });
    table.getTable().updateContent();

    auto* cell = dynamic_cast<CellComponent*> (table.getTable().getCellComponent (1, 0));
    ASSERT_NE (cell, nullptr);
    // Two pixels from the left edge at half the cell's height lies inside the area that starts the
    // preview.
    const juce::Point<float> playSquare (2.0f, (float) cell->getHeight() / 2.0f);
    cell->mouseDown (mouseEvent (*cell, playSquare, playSquare));

    EXPECT_TRUE (pumpUntil ([&] { return ! player.isLoading(); }));
    EXPECT_TRUE (player.isPlaying());
    // The row carries an id but no link, so the address has to be put together from the service's
    // base and the number 1003.
    EXPECT_EQ (player.getPlayingItem(), standin.getBase() + "audioclip/download/1003");
    EXPECT_NEAR (player.getPreviewLength(), 0.5 * 44100, 2);   // the stand-in's clips last 0.5 s
    EXPECT_EQ (standin.requestsTo ("audioclip/download/1003").size(), 1);

    // The player belongs to the shared data, which lives on while anything else holds it, so the
    // test leaves it stopped and empty.
    player.stop();
    player.unload();
}

} // namespace resultsTableTest

// The library's views: the tree with its order, search and rows, the audio search panel, the
// audio info card and the downloads table, driven by mouse and key events.

#include "library/views/AudioInfoBox.h"
#include "library/views/AudioSearchUI.h"
#include "library/views/CustomTreeComponent.h"
#include "library/views/DownloadedItemsTable.h"
#include "library/views/LibraryView.h"
#include "library/PreviewPlayer.h"
#include "support/LinkLoops.h"
#include "support/StandinServer.h"

#include "LibraryTestSupport.h"

#include "framework/FrameworkTestProcessors.h"

namespace libraryViewsTest
{
using namespace lumenara::test;

namespace
{
    // Builds a mouse event that can be handed straight to a handler, with no window or real
    // pointer. The event and the press share one time stamp, so no press looks long, and the event
    // counts as a drag exactly when p differs from down: { 10, 10 } for both is a plain click.
    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> p, juce::Point<int> down, int clicks = 1,
                              juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), mods,
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, now, down.toFloat(), now, clicks, p != down };
    }

    // Makes a new node on each call, so two calls with the same arguments give separate nodes. The
    // properties are set in list order without an undo manager; a key given twice would keep its
    // last value.
    juce::ValueTree entry (const char* type, std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        juce::ValueTree t (type);
        for (auto& [k, v] : properties)
            t.setProperty (k, v, nullptr);
        return t;
    }

    // Lists the direct children in tree order. A throwaway row component is built for each node,
    // so the label compared is the one a real row would show. Sub-items of another class are
    // skipped.
    juce::StringArray labelsOf (juce::TreeViewItem& parent)
    {
        juce::StringArray labels;
        for (int i = 0; i < parent.getNumSubItems(); ++i)
            if (auto* item = dynamic_cast<LibraryView::LibraryTreeItem*> (parent.getSubItem (i)))
                labels.add (CustomTreeComponent (item->getNode()).getLabel());
        return labels;
    }

    // Finds the first direct child whose row would show the label, or null if there is none. The
    // item still belongs to its parent, so the pointer must not be used once the tree has dropped
    // that item.
    juce::TreeViewItem* childLabelled (juce::TreeViewItem& parent, const juce::String& label)
    {
        for (int i = 0; i < parent.getNumSubItems(); ++i)
            if (auto* item = dynamic_cast<LibraryView::LibraryTreeItem*> (parent.getSubItem (i)))
                if (CustomTreeComponent (item->getNode()).getLabel() == label)
                    return item;
        return nullptr;
    }

    // The library and plugin list are reached through a shared resource pointer, so what one test
    // leaves behind could be seen by another. That is why the lists are emptied both before and
    // after each test.
    struct LibraryViews : ::testing::Test
    {
        LibraryViews()
        {
            // The wait comes before the clearing: a catalogue that finished loading afterwards
            // could put entries back into the emptied lists.
            pumpUntil ([this] { return library.isCatalogueLoaded(); }, 10000);
            const juce::ScopedLock sl (library.getLock());
            library.getSamples().removeAllChildren (nullptr);
            library.getTracks().removeAllChildren (nullptr);
            shared->knownPluginList.clear();
        }

        ~LibraryViews() override
        {
            const juce::ScopedLock sl (library.getLock());
            library.getSamples().removeAllChildren (nullptr);
            library.getTracks().removeAllChildren (nullptr);
            shared->knownPluginList.clear();
        }

        // The identifier and the unique id both come from the name, so different names make
        // separate entries, while adding the same name again leaves just one. A description that
        // is no instrument is listed under "Effects".
        void addEffect (const juce::String& name)
        {
            juce::PluginDescription d;
            d.name = name;
            d.pluginFormatName = "Internal";
            d.fileOrIdentifier = name;
            d.uniqueId = name.hashCode();
            d.isInstrument = false;
            shared->knownPluginList.addType (d);
        }

        // Appends the node itself, not a copy, under the library's lock. A node can have only one
        // parent, so each call needs a fresh one.
        void addSample (const juce::ValueTree& sample)
        {
            const juce::ScopedLock sl (library.getLock());
            library.getSamples().appendChild (sample, nullptr);
        }

        // Must stay declared before the reference below, which is initialised through it; members
        // are built in the order of their declaration.
        juce::SharedResourcePointer<MySharedData> shared;
        LibraryManager& library = shared->getLibrary();
    };
}

// The names are chosen so that a plain text sort would fail: it would put "Delay 10" before "delay
// 9", because capitals sort first and '1' comes before '9'. The expected order ignores case and
// compares 9 with 10 as numbers.
TEST_F (LibraryViews, TheTreeOrdersCategoriesGroupsAndNamesNaturally)
{
    for (auto* name : { "Delay 10", "delay 9", "Chorus" })
        addEffect (name);
    for (auto* artist : { "A", "B", "C", "D" })
        addSample (entry ("Sample", { { "artist", artist }, { "title", juce::String (artist) + " loop" } }));
    {
        const juce::ScopedLock sl (library.getLock());
        library.getTracks().appendChild (entry ("Track", { { "artist", "A" }, { "title", "A song" } }), nullptr);
    }

    // The view is built without a processor, and the root then has no "Presets" branch among its
    // categories.
    LibraryView view (nullptr);
    view.setSize (300, 400);
    auto* root = view.getRootItem();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (labelsOf (*root), juce::StringArray ({ "Samples", "Effects", "Tracks" }));

    auto* effects = childLabelled (*root, "Effects");
    ASSERT_NE (effects, nullptr);
    effects->setOpen (true);
    EXPECT_EQ (labelsOf (*effects), juce::StringArray ({ "Chorus", "delay 9", "Delay 10" }));

    // Artist groups have no name and compare equal: the first, then the rest in reverse.
    auto* samples = childLabelled (*root, "Samples");
    samples->setOpen (true);
    EXPECT_EQ (labelsOf (*samples), juce::StringArray ({ "A", "D", "C", "B" }));

    // The same artist in samples and tracks makes two groups.
    auto* tracks = childLabelled (*root, "Tracks");
    tracks->setOpen (true);
    EXPECT_EQ (labelsOf (*tracks), juce::StringArray ({ "A" }));
}

TEST_F (LibraryViews, SearchShowsMatchingBranchesAndClearingRestoresTheTree)
{
    addSample (entry ("Sample", { { "artist", "Kit" }, { "title", "Big DRUM loop" } }));
    addSample (entry ("Sample", { { "artist", "Kit" }, { "title", "Soft pad" } }));
    addSample (entry ("Sample", { { "artist", "Other" }, { "title", "Bell" } }));
    addEffect ("Drum Bus");

    LibraryView view (nullptr);
    view.setSize (300, 400);
    // This pointer is used again after the searches. The test therefore relies on the full tree's
    // root staying alive while a search shows a root of its own.
    auto* full = view.getRootItem();
    // Only this branch is opened, so that the end of the test can tell restored openness from a
    // tree that is simply all open or all closed.
    childLabelled (*full, "Samples")->setOpen (true);

    view.searchFor ("drum");
    auto* found = view.getRootItem();
    // "drum" matches "Big DRUM loop" and "Drum Bus" whatever the case. "Tracks" has no match and
    // is left out, although the full tree shows it even when empty.
    EXPECT_EQ (labelsOf (*found), juce::StringArray ({ "Samples", "Effects" }));
    auto* samples = childLabelled (*found, "Samples");
    ASSERT_TRUE (samples->isOpen());
    EXPECT_EQ (labelsOf (*samples), juce::StringArray ({ "Kit" }));
    auto* kit = samples->getSubItem (0);
    kit->setOpen (true);
    // The filter also works inside a group: "Soft pad" has the same artist but does not match, so
    // it is missing here.
    EXPECT_EQ (labelsOf (*kit), juce::StringArray ({ "Big DRUM loop" }));

    view.searchFor ("nothing like it");
    // A search without matches still gives a root item, only one with no children, so callers need
    // no null check for this case.
    EXPECT_EQ (view.getRootItem()->getNumSubItems(), 0);

    view.searchFor ({});
    EXPECT_EQ (labelsOf (*full), juce::StringArray ({ "Samples", "Effects", "Tracks" }));
    EXPECT_TRUE (childLabelled (*full, "Samples")->isOpen());
    EXPECT_FALSE (childLabelled (*full, "Effects")->isOpen());
}

TEST_F (LibraryViews, ARebuildKeepsOpenBranchesWhoseNamesDidNotChange)
{
    addSample (entry ("sample", { { "artist", "Kit" }, { "title", "Kick" }, { "id", 5 }, { "owned", false } }));
    LibraryView view (nullptr);
    view.setSize (300, 400);
    childLabelled (*view.getRootItem(), "Samples")->setOpen (true);

    // This is the unique name of the artist group below "Samples". It is kept as a string because
    // the rebuild may delete the item it came from.
    const auto before = view.getRootItem()->getSubItem (0)->getSubItem (0)->getUniqueName();
    {
        const juce::ScopedLock sl (library.getLock());
        // Both properties change on the node while its title, artist and id stay. If a unique name
        // were built from such changing values, the branch would count as a new one after the
        // rebuild and come back closed.
        library.getSamples().getChild (0).setProperty ("owned", true, nullptr);
        library.getSamples().getChild (0).setProperty ("download_link", "https://h.example/k.wav", nullptr);
    }
    view.refreshView();
    // The branch is looked up afresh, since item pointers from before the refresh may no longer be
    // valid.
    auto* samples = childLabelled (*view.getRootItem(), "Samples");
    ASSERT_TRUE (samples->isOpen());
    EXPECT_EQ (samples->getSubItem (0)->getUniqueName(), before);
}

// The cases cover the choices that are easy to break: a "Sample" node with no title is the
// category and reads "Samples", one with a title reads as that title, and for an unknown type
// "preset_name" wins over "name".
TEST (LibraryRows, LabelsFollowTheKindOfNode)
{
    struct Case { juce::ValueTree node; const char* label; };
    const Case cases[] = {
        { entry ("Artist", { { "artist", "Ann" } }), "Ann" },
        { entry ("Sample", {}), "Samples" },
        { entry ("Sample", { { "title", "Kick" } }), "Kick" },
        { entry ("Tracks", {}), "Tracks" },
        { entry ("Effects", {}), "Effects" },
        { entry ("effect", { { "name", "Delay" } }), "Delay" },
        { entry ("pack", { { "name", "Night" } }), "Night" },
        { entry ("Preset", { { "name", "Pad" } }), "Pad" },
        { entry ("whatever", { { "preset_name", "Lead" }, { "name", "x" } }), "Lead" },
        { entry ("clip", { { "title", "Loop" } }), "Loop" },
        { entry ("No Pack", {}), "No Pack" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (CustomTreeComponent (c.node).getLabel(), c.label) << c.node.getType().toString();
}

TEST_F (LibraryViews, ARowPreviewsOnClickAndDragsItsFile)
{
    // A real, readable audio file is needed, because the click below has to make the player
    // actually play it.
    const auto file = makeTempFolder ("rows").getChildFile ("Kick.wav");
    ASSERT_TRUE (writeAudioFile (file, 0.2, 44100.0));

    auto& player = shared->getPreviewPlayer();
    player.prepareToPlay (512, 44100.0);

    // The row sits inside a drag and drop container, as a component looks among its parents for
    // one when it starts a drag.
    struct Container : juce::Component, juce::DragAndDropContainer {} container;
    container.setSize (200, 40);
    CustomTreeComponent row (entry ("Sample", { { "title", "Kick" }, { "path", file.getFullPathName() } }));
    container.addAndMakeVisible (row);
    row.setBounds (0, 0, 200, 20);

    row.mouseDown (mouseAt (row, { 10, 10 }, { 10, 10 }));
    EXPECT_TRUE (pumpUntil ([&] { return player.isPlaying(); }, 3000));
    EXPECT_EQ (player.getPlayingItem(), file.getFullPathName());

    // A drag carries the file (headless, no drag can start: the window test drags for real).
    EXPECT_EQ (row.getDragDescription().toString(), file.getFullPathName());
    // What is dragged depends on the node: a sample gives its file path, an effect its identifier
    // string, and an artist group a void value, which means there is nothing to drag.
    EXPECT_EQ (CustomTreeComponent (entry ("effect", { { "identString", "Internal-Delay" } })).getDragDescription().toString(), "Internal-Delay");
    EXPECT_TRUE (CustomTreeComponent (entry ("Artist", { { "artist", "Ann" } })).getDragDescription().isVoid());
    // The player is shared, so it is stopped here rather than left playing into the next test.
    player.stop();
}

// The audio file lies in a temporary folder outside the product's own ones. Deleting its row must
// take the entry out of the library and leave the file on disk.
TEST_F (LibraryViews, ARowDeletesOnlyTheProductsOwnFiles)
{
    const auto kept = makeTempFolder ("users-audio").getChildFile ("Mine.wav");
    ASSERT_TRUE (writeAudioFile (kept, 0.1));
    addSample (entry ("Sample", { { "title", "Mine" }, { "path", kept.getFullPathName() } }));
    const auto node = library.getSamples().getChild (0);

    CustomTreeComponent row (node);
    row.setSize (200, 20);
    // triggerClick only posts a message, so the deletion happens while messages are pumped, not
    // within this call.
    row.getDeleteButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (library.getSamples().getNumChildren(), 0);
    EXPECT_TRUE (kept.existsAsFile());
}

TEST_F (LibraryViews, AStaffDeleteEndsInAPresetFolderWithLinksThatLoop)
{
    StandinServer standin;
    ScaleProcessor processor;
    LibraryView view (&processor);
    const auto presets = SharedFolders::getUserFolder ("Presets").getChildFile (processor.getName());

    // Deletes one preset through a row of its own. The preset's list is separate from the library,
    // so an empty list afterwards shows that the row removed its node from whatever parent it had.
    const auto deleteRow = [&] (const char* name)
    {
        juce::ValueTree list ("Presets");
        list.appendChild (entry ("preset", { { "id", 5 }, { "preset_name", name } }), nullptr);
        CustomTreeComponent row (list.getChild (0));
        view.addAndMakeVisible (row);
        {
            // The bound covers just the delete call, the inner block ending it as soon as the call
            // returns. A folder walk that followed a looping link round and round would overrun
            // it.
            const EndsWithinBound bound ("a staff delete");
            row.deleteFromServer();
        }
        // The row is a local of this lambda, so it leaves the view before it is destroyed.
        view.removeChildComponent (&row);
        EXPECT_EQ (list.getNumChildren(), 0) << name;
    };

    for (const auto loop : allLinkLoops)
    {
        // Each kind of loop starts from an empty folder, so neither links nor files of the
        // previous round affect the result.
        presets.deleteRecursively();
        const auto lead = presets.getChildFile ("two/Lead.fx");
        makeLoopedFolder (presets, loop, [&] (const juce::File& f)
        {
            // The callback receives a folder, and the preset is written only when that is "two".
            // The file thus lies one level down, where the delete has to search to find it.
            if (f == lead.getParentDirectory())
                lead.replaceWithText ("<Preset/>");
        });

        // A preset with no file walks the whole folder.
        deleteRow ("Missing");
        EXPECT_TRUE (lead.existsAsFile()) << nameOf (loop);

        deleteRow ("Lead");
        EXPECT_FALSE (lead.existsAsFile()) << nameOf (loop);
    }

    // Removes the looping links too, so that no later test has to walk them.
    presets.deleteRecursively();
}

// "Free" depends on the text and not on the amount: "0" and "$0.00" give it, but "0.00" is
// formatted as a price. Lengths are in seconds: 3723 is 3600 + 2 * 60 + 3, so 1:02:03, and 75 is
// 60 + 15, so 01:15, the hours being left out when there are none.
TEST (AudioInfoFacts, ReadAsTheCardShowsThem)
{
    struct Case { const char* key; const char* value; const char* shown; };
    const Case cases[] = {
        { "price", "0", "Free" }, { "price", "$0.00", "Free" }, { "price", "0.00", "$0.00" }, { "price", "1.5", "$1.50" },
        { "length", "3723", "1:02:03" }, { "length", "75", "01:15" }, { "length", "0", "00:00" },
        { "bpm", "120", "120" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (AudioInfoBox::formatFact (c.key, c.value), c.shown) << c.key << " " << c.value;
}

TEST_F (LibraryViews, TheInfoCardBuysOnlyWithEnoughCredit)
{
    StandinServer standin;
    ASSERT_TRUE (standin.isRunning());
    LogCapture log;
    API_Adaptor::setUserData (shared->getUserData());

    juce::ValueTree container ("item");
    AudioInfoBox card (container);
    card.setSize (240, 500);
    // The clip is added after the card was made, so the card has to pick it up from the change to
    // its container.
    container.appendChild (entry ("clip", { { "id", 1001 }, { "audio_file", "Loop 01.wav" }, { "price", 0.5 }, { "title", "Loop 01" } }), nullptr);
    EXPECT_TRUE (card.getClip().isValid());

    // The pack's information follows the clip's.
    ASSERT_TRUE (pumpUntil ([&] { return card.getPack().isValid(); }, 10000));
    // Painting into an image runs the card's drawing code without a window; the buttons are
    // checked after that.
    juce::Image image (juce::Image::ARGB, 240, 500, true);
    {
        juce::Graphics g (image);
        card.paintEntireComponent (g, false);
    }
    EXPECT_TRUE (card.getClipButton().isVisible());
    EXPECT_EQ (card.getPackButton().getButtonText(), "Buy Pack");

    // Signed out: no credit, nothing sent.
    shared->logout();
    card.getClipButton().triggerClick();
    pumpMessages (20);
    EXPECT_TRUE (log.getLines().contains ("Not Enough Cash in your Account"));
    EXPECT_TRUE (standin.requestsTo ("clip/purchase/").isEmpty());

    // A balance equal to the price is enough.
    shared->update_VQ_UserData (entry ("r", { { "id", 7 }, { "email", "ann@example.org" }, { "balance", 0.5 } }));
    card.getClipButton().triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return ! standin.requestsTo ("clip/purchase/").isEmpty(); }, 10000));

    // A clip whose id is missing or out of range buys nothing. A card's client sends in order,
    // so a purchase made for it would come before the one for the id given afterwards.
    juce::ValueTree other ("item");
    AudioInfoBox idless (other);
    other.appendChild (entry ("clip", { { "audio_file", "Loop 02.wav" }, { "price", 0.5 } }), nullptr);

    // Counts the clicks that were delivered. A refused purchase sends no request that could be
    // waited for, so the count is how the loop knows that a click has been handled.
    struct Clicks : juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override { ++count; }
        int count = 0;
    } clicks;
    idless.getClipButton().addListener (&clicks);

    // The void entry leaves the property unset, 1.0e12 is far above the largest 32-bit int,
    // 2147483647, and 1002 is a usable id. The usable one must stay last, as its purchase is what
    // the test waits for.
    for (const auto& id : { juce::var(), juce::var (1.0e12), juce::var (1002) })
    {
        if (! id.isVoid())
            other.getChild (0).setProperty ("id", id, nullptr);

        const auto before = clicks.count;
        idless.getClipButton().triggerClick();
        EXPECT_TRUE (pumpUntil ([&] { return clicks.count > before; }));
    }
    // The listener is declared after the card and so is destroyed before it; without this line the
    // button would be left with a dangling pointer.
    idless.getClipButton().removeListener (&clicks);

    const auto bought = [&]
    {
        juce::StringArray ids;
        for (const auto& request : standin.requestsTo ("clip/purchase/"))
            ids.add (StandinServer::fieldsOf (request)["clip_id"]);
        return ids;
    };
    EXPECT_TRUE (pumpUntil ([&] { return bought().contains ("1002"); }, 10000));
    // The exact text matters: 1001 is the first card's purchase, and any id sent for the two bad
    // cases would stand between the two numbers.
    EXPECT_EQ (bought().joinIntoString (" "), "1001 1002");
    // The user data is shared, so the test signs out again and leaves no balance for the next one.
    shared->logout();
}

TEST_F (LibraryViews, TheSearchPanelSearchesTheLibraryAndTheStore)
{
    StandinServer standin;
    ASSERT_TRUE (standin.isRunning());
    addSample (entry ("Sample", { { "artist", "Kit" }, { "title", "Big DRUM loop" }, { "path", "/nowhere/drum.wav" } }));
    addSample (entry ("Sample", { { "artist", "Kit" }, { "title", "Bell" } }));

    AudioSearchUI panel;
    panel.setSize (600, 200);
    EXPECT_FALSE (panel.getTable().isVisible());
    // Without results the 150 by 40 box sits in the middle of the 600 by 200 panel: (600 - 150) /
    // 2 = 225 and (200 - 40) / 2 = 80.
    EXPECT_EQ (panel.getSearchBox().getBounds(), juce::Rectangle<int> (225, 80, 150, 40));

    // A text beginning with "Search" starts nothing.
    panel.getSearchBox().setText ("Searching", juce::sendNotificationSync);
    EXPECT_EQ (panel.getResults().getNumChildren(), 0);

    panel.getSearchBox().setText ("drum", juce::sendNotificationSync);
    // No messages are pumped before this check, so the library's own match must be listed within
    // the setText call. The store's clips arrive later, with its reply.
    ASSERT_EQ (panel.getResults().getNumChildren(), 1);
    EXPECT_TRUE (panel.getTable().isVisible());
    EXPECT_TRUE (panel.getNextButton().isVisible());
    EXPECT_EQ (panel.getSearchBox().getBounds(), juce::Rectangle<int> (8, 8, 150, 17));
    EXPECT_FALSE (panel.getScanButton().getBounds().intersects (panel.getSearchBox().getBounds()));
    EXPECT_FALSE (panel.getScanButton().getBounds().intersects (panel.getPrevButton().getBounds()));
    EXPECT_TRUE (pumpUntil ([&] { return ! standin.requestsTo ("audioclip/search_audio/").isEmpty(); }, 10000));
    EXPECT_EQ (StandinServer::fieldsOf (standin.requestsTo ("audioclip/search_audio/").getLast())["search"], "drum");

    // A double click on a local result downloads nothing; a web one asks the library.
    panel.getTable().setSelectedRow (0);
    pumpMessages (20);
    EXPECT_FALSE (library.getServiceClient().isDownloading());

    // The store's first page (ten of the twelve clips of its drum pack) follows the local match;
    // "next >" lists its second page in place of it, the local match going with the first.
    ASSERT_TRUE (pumpUntil ([&] { return panel.getResults().getNumChildren() == 11 && panel.getNextButton().isEnabled(); }, 10000));
    EXPECT_FALSE (panel.getPrevButton().isEnabled());
    panel.getNextButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return panel.getLastPageShown() == 2; }, 10000));
    // The second page holds the remaining 12 - 10 = 2 clips, and as the last page it leaves "next
    // >" disabled.
    EXPECT_EQ (panel.getResults().getNumChildren(), 2);
    EXPECT_TRUE (panel.getTable().isVisible());
    EXPECT_FALSE (panel.getNextButton().isEnabled());
    EXPECT_TRUE (panel.getPrevButton().isEnabled());

    panel.setAudioMarketOnly (true);
    EXPECT_TRUE (panel.getTable().isVisible());
    EXPECT_FALSE (panel.getScanButton().isVisible());

    // Each search leaves the library its own copies of that search's matches only.
    panel.getSearchBox().setText ("bell", juce::sendNotificationSync);
    ASSERT_EQ (library.getSearchResults().getNumChildren(), 1);
    EXPECT_EQ (library.getSearchResults().getChild (0)["title"].toString(), "Bell");
    // Comparing two value trees asks whether they are the same node, not whether their contents
    // match. Being unequal here means that the library holds a copy, which changes to the panel's
    // list do not reach.
    EXPECT_NE (library.getSearchResults().getChild (0), panel.getResults().getChild (0));
}


TEST_F (LibraryViews, AStorePageCountOutOfRangeCountsAsMissing)
{
    StandinServer standin;
    ASSERT_TRUE (standin.isRunning());

    AudioSearchUI panel;
    panel.setSize (600, 200);

    // 4294967298 is 2 past 2^32, where a plain cast to int lands; 1e999 is infinite. A page
    // count that is missing is 1: there is no next page.
    struct Case { const char* search; const char* pages; bool next; };
    const Case cases[] = {
        { "loop a", "4294967298", false },
        { "loop b", "1e999",      false },
        { "loop c", "2",          true },
    };

    for (const auto& c : cases)
    {
        juce::StringPairArray reply;
        // The page count goes into the JSON without quotes, so it is read as a number and not as
        // text. The reply is in place before the search text is set, since setting it starts the
        // search.
        reply.set ("body", juce::String (R"({"clips": [{"id": 1001, "title": "Loop 01"}], "pagination": {"page": 1, "pages": )") + c.pages + "}}");
        standin.misbehave ("audioclip/search_audio/", "reply", 1, reply);

        panel.getSearchBox().setText (c.search, juce::sendNotificationSync);
        ASSERT_TRUE (pumpUntil ([&] { return panel.getResults().getNumChildren() == 1 && panel.getLastPageShown() == 1; }, 10000)) << c.pages;
        // Pumps on after the result is shown, so that a button enabled a little late would still
        // be caught.
        pumpMessages (100);

        EXPECT_EQ (panel.getNextButton().isEnabled(), c.next) << c.pages;
    }
}
TEST_F (LibraryViews, TheDownloadsTableShowsLengthsAndFilters)
{
    {
        const juce::ScopedLock sl (library.getLock());
        // The downloads are a node nested inside the samples, and the table's rows are that node's
        // children. The table is built once they are in place.
        auto downloads = entry ("Downloads", {});
        downloads.appendChild (entry ("Track", { { "title", "One" }, { "artist", "Ann" }, { "duration", 187000 }, { "path", "/nowhere/one.wav" } }), nullptr);
        downloads.appendChild (entry ("Track", { { "title", "Two" }, { "duration", 59999 } }), nullptr);
        downloads.appendChild (entry ("Track", { { "title", "Three" }, { "duration", 60000 } }), nullptr);
        library.getSamples().appendChild (downloads, nullptr);
    }

    DownloadedItemsTable table (&library);
    table.setSize (600, 300);
    ASSERT_EQ (table.getNumRows(), 3);
    // Durations are in milliseconds and cut to whole seconds, not rounded: 187000 is 187 s, so
    // 3:07, and 59999 stays at 0:59 where rounding would give 1:00.
    EXPECT_EQ (table.getCellTextValue (0, 5), "3:07");
    EXPECT_EQ (table.getCellTextValue (1, 5), "0:59");
    EXPECT_EQ (table.getCellTextValue (2, 5), "1:00");
    EXPECT_EQ (table.getCellTextValue (1, 2), "unknown");
    // Row 7 is past the end of the three rows. The table must answer with an empty text and not
    // read beyond its list.
    EXPECT_EQ (table.getCellTextValue (7, 1), "");

    // Matches the first row by its artist "Ann", without regard to case; the other two have no
    // artist and drop out.
    table.getSearchBox().setText ("ann", juce::sendNotificationSync);
    EXPECT_EQ (table.getNumRows(), 1);
    table.getSearchBox().setText ({}, juce::sendNotificationSync);   // the hint "search" comes back
    table.searchFor ({});
    EXPECT_EQ (table.getNumRows(), 3);

    // Two dropped files do nothing.
    table.filesDropped ({ "/a.wav", "/b.wav" }, 0, 0);
    EXPECT_EQ (library.getTracks().getNumChildren(), 0);
}
}

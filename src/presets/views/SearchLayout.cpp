/*
 * Runs one search against two sources and merges both into a single results tree, which the
 * columns show. refreshSearch hands copies of the processor's presets and packs to SearchThread
 * and sends the search parameters to the online service. The thread posts its matches to
 * mergeLocalMatches, while service replies arrive as change messages and pass through
 * handleReplies and handleReply. The search generation keeps matches of a replaced search out of
 * the tree, and reply serials keep a reply from being handled twice. Two notices, for no results
 * and for being offline, follow from the state of both searches and the connection.
 */
#include "SearchLayout.h"

#include "library/LibraryKeys.h"

#include "presets/BrowserShared.h"
#include "PresetItem.h"

#include "framework/InternalPlugin.h"
#include "framework/VarInt.h"
#include "framework/globals.h"
#include "library/LibraryManager.h"
#include "online/ServiceConnection.h"
#include "online/ServiceEndpoint.h"
#include "ui/style/StyleSheet.h"
#include "ui/style/WindowShowing.h"

#include <utility>

namespace
{
    const juce::Identifier searchTypeId ("searchtype"), pageId ("page"), pagesId ("pages");

    const juce::String allPack ("All"), userPack ("User");

    // Compares addresses without their query parameters, so a reply matches its endpoint whatever
    // was asked.
    bool isSearchReplyOf (const API_Adaptor::Response& reply, const char* endpointPath)
    {
        return reply.url.toString (false) == ServiceEndpoint::forPath (endpointPath).toString (false);
    }

    bool anyContains (const juce::ValueTree& node, std::initializer_list<juce::Identifier> keys, const juce::String& text)
    {
        for (const auto& key : keys)
            if (node[key].toString().containsIgnoreCase (text))
                return true;

        return false;
    }

    /** Where a node goes in a list kept in order: after every node that does not come after it. */
    template <typename ComesBefore>
    void insertInOrder (juce::ValueTree list, const juce::ValueTree& node, ComesBefore comesBefore)
    {
        // The list must already be in order. The halving finds the place after the last equal
        // node: for B in A, B, B, C it looks at index 2, moves lower to 3, sees that B comes
        // before C and inserts at 3. The node should have no parent yet, since a tree node can
        // have only one.
        int lower = 0, upper = list.getNumChildren();
        while (lower < upper)
        {
            const auto middle = (lower + upper) / 2;
            if (comesBefore (node, list.getChild (middle)))
                upper = middle;
            else
                lower = middle + 1;
        }
        list.addChild (node, lower, nullptr);
    }

    juce::String nameOf (const juce::ValueTree& item)
    {
        return item.hasProperty (LibraryKeys::name) ? item[LibraryKeys::name].toString() : item[LibraryKeys::title].toString();
    }

    /** A pack's items by name (a clip's by title), natural order, case ignored. */
    void insertItem (juce::ValueTree list, const juce::ValueTree& item)
    {
        insertInOrder (list, item, [] (const juce::ValueTree& a, const juce::ValueTree& b)
        {
            // "Bass 2" comes before "Bass 10", as numbers inside names compare by value.
            return nameOf (a).compareNatural (nameOf (b), false) < 0;
        });
    }

    /** "All" first, then the packs by name. */
    void insertPack (juce::ValueTree packs, const juce::ValueTree& pack)
    {
        insertInOrder (packs, pack, [] (const juce::ValueTree& a, const juce::ValueTree& b)
        {
            const auto first = nameOf (a), second = nameOf (b);
            if (first == allPack || second == allPack)
                return first == allPack && second != allPack;
            return first.compareNatural (second, false) < 0;
        });
    }

    // The name is set before the insertion because the packs are sorted by it. The created flag
    // tells the caller that the node has nothing but that name so far, so refreshPack can fill in
    // the rest.
    juce::ValueTree findOrAddPack (juce::ValueTree packs, const juce::String& name, bool& created)
    {
        created = false;
        auto node = packs.getChildWithProperty (LibraryKeys::name, name);
        if (! node.isValid())
        {
            node = juce::ValueTree (LibraryKeys::pack);
            node.setProperty (LibraryKeys::name, name, nullptr);
            insertPack (packs, node);
            created = true;
        }
        return node;
    }
}

//==============================================================================
/** Filters copies of the processor's preset list and pack tree on its own thread (a file check
    per entry that has a path) and hands the matches to the message thread. Asked to stop, it
    ends before the next entry and hands nothing over. */
class SearchLayout::SearchThread : public juce::Thread
{
public:
    explicit SearchThread (SearchLayout& o) : juce::Thread ("Preset Search"), owner (&o) {}

    ~SearchThread() override
    {
        // Waits without a time limit, as run() uses the members that are about to go.
        stopThread (-1);
    }

    /** Message thread: stops a running search (waiting for it, never killing it) and starts
        this one. */
    void start (const juce::String& text, juce::ValueTree entries, juce::ValueTree packs, int generation)
    {
        // run() reads these members without a lock, so the old search has to be over before they
        // are replaced.
        stopThread (-1);
        searchText = text;
        presetEntries = std::move (entries);
        packTree = std::move (packs);
        searchGeneration = generation;
        startThread();
    }

    void run() override
    {
        auto matches = std::make_shared<LocalMatches>();
        const auto downloads = SharedFolders::getUserFolder ("Downloads");

        for (const auto& entry : presetEntries)
        {
            // An entry without a name (a lookup's leftover) is no preset anyone could load.
            if (entry[LibraryKeys::name].toString().isEmpty())
                continue;

            if (searchText.isNotEmpty() && ! anyContains (entry, { LibraryKeys::name, LibraryKeys::pack, LibraryKeys::title, LibraryKeys::producer }, searchText))
                continue;

            if (threadShouldExit())
                return;

            auto pack = entry[LibraryKeys::pack].toString();
            if (pack.isEmpty())
                pack = userPack;

            if (entry.hasProperty (LibraryKeys::path))
            {
                // An entry filed below the Downloads folder is listed under its folder's name, so
                // Downloads/Deep House/Kick goes to "Deep House" whatever pack it states, and it
                // is dropped if the file is gone. Files elsewhere are not checked. The test for an
                // absolute path comes first because juce::File expects one.
                const auto path = BrowserShared::cleanFilePath (entry[LibraryKeys::path].toString());
                if (juce::File::isAbsolutePath (path))
                {
                    const juce::File file (path);
                    if (file.isAChildOf (downloads))
                    {
                        if (! file.existsAsFile())
                            continue;

                        pack = file.getParentDirectory().getFileName();
                    }
                }
            }

            matches->presets.emplace_back (pack, entry);
        }

        for (const auto& pack : packTree)
            if (searchText.isEmpty() || anyContains (pack, { LibraryKeys::name, LibraryKeys::packName, LibraryKeys::producer }, searchText))
                matches->packs.push_back (pack);

        if (threadShouldExit())
            return;

        // Both checks run on the message thread when the callback is delivered: the view may have
        // been destroyed since, or searchLocal may have raised the generation for a newer search,
        // and then these matches are dropped.
        juce::MessageManager::callAsync ([target = owner, matches, generation = searchGeneration]
        {
            if (auto* layout = target.get(); layout != nullptr && layout->searchGeneration == generation)
                layout->mergeLocalMatches (*matches);
        });
    }

private:
    juce::WeakReference<SearchLayout> owner;
    juce::String searchText;
    juce::ValueTree presetEntries, packTree;
    int searchGeneration = 0;
};

//==============================================================================
SearchLayout::SearchLayout (InternalPlugin* p)
    : DisplayTimer (static_cast<juce::Component&> (*this)),
      libraryClient (sharedData->getLibrary().getServiceClient()),
      processor (p)
{
    cols = std::make_unique<SearchCols> (p, searchClient);
    searchThread = std::make_unique<SearchThread> (*this);

    setName ("search layout");
    setColour (StyleSheet::deepBackgroundColourId, juce::Colours::transparentBlack);

    addAndMakeVisible (*cols);
    cols->linkSearchResults (results);

    searchClient.searchParameters.productName = p != nullptr ? p->getName() : juce::String();

    addAndMakeVisible (searchBox);
    searchBox.addListener (this);
    searchBox.onReturnUnchanged = [this] { refreshSearch (true); };

    setAlwaysOnTop (true);
    setRepaintsOnMouseActivity (true);
    toFront (false);

    addChildComponent (kindButton);
    kindButton.setButtonText ("Presets");
    kindButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    kindButton.setTooltip ("Search Audio or Presets");
    kindButton.setToggleState (false, juce::dontSendNotification);
    kindButton.setColour (juce::TextButton::buttonColourId, juce::Colours::darkblue);
    kindButton.setColour (StyleSheet::raisedPanelColourId, juce::Colours::blue.withAlpha (0.2f));
    kindButton.addListener (this);

    if (auto* sheet = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        libraryToggle.setImages (&sheet->cloudIcon, nullptr, nullptr, nullptr, &sheet->folderIcon);

    addChildComponent (libraryToggle);
    libraryToggle.setTooltip ("Search online or local presets");
    libraryToggle.setConnectedEdges (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    libraryToggle.setClickingTogglesState (true);
    libraryToggle.setToggleState (false, juce::dontSendNotification);
    libraryToggle.setColour (StyleSheet::raisedPanelColourId, juce::Colours::transparentBlack);
    libraryToggle.addListener (this);

    searchClient.addChangeListener (this);
    libraryClient.addChangeListener (this);
    sharedData->getLibrary().addChangeListener (this);
    focused.addListener (this);

    showsKindButton = false;
    refreshUI();

    // The kind must be set before refreshSearch below, which sends it; for the audio product it is
    // replaced and the kind button comes into use.
    searchClient.searchParameters.kind = SearchParameters::presetSearch;

    if (p != nullptr && p->getName() == LibraryManager::audioProduct)
    {
        showsKindButton = true;
        refreshUI();
        searchClient.searchParameters.kind = SearchParameters::audioClipSearch;
        kindButton.setButtonText ("Audio");
    }

    refreshSearch (true);
    refreshUI();

    // The timer is needed while the service is out of reach; timerCallback ends it.
    if (! sharedData->isOnline())
        startTimer (100);
}

SearchLayout::~SearchLayout()
{
    // Callbacks are cut off first, then the thread is waited for while the rest of the view still
    // exists.
    stopTimer();
    searchClient.removeChangeListener (this);
    libraryClient.removeChangeListener (this);
    sharedData->getLibrary().removeChangeListener (this);
    focused.removeListener (this);
    searchThread.reset();
}

//==============================================================================
void SearchLayout::refreshSearch (bool restart)
{
    // Without a restart the tree is kept and new matches are merged into it.
    if (restart)
    {
        // A new search lists from its first page, whatever page the last one reached.
        searchClient.searchParameters.page = 1;
        clearSearch();
    }

    searchLocal();
    storeSearchDone = false;
    searchClient.refreshSearch (searchClient.searchParameters, restart);

    // Without a service the store search is over before it began.
    if (ServiceEndpoint::whyUnavailable().isNotEmpty())
        storeSearchDone = true;

    refreshUI();
    updateNoResults();
}

void SearchLayout::refreshUI()
{
    // Relies on the order of the enumerators: presetSearch and those after it count as preset
    // kinds.
    const auto presets = searchClient.searchParameters.kind >= SearchParameters::presetSearch;
    kindButton.setButtonText (presets ? "Presets" : "Audio");
    kindButton.setColour (juce::TextButton::buttonOnColourId, presets ? juce::Colours::orangered : juce::Colours::teal);
    kindButton.setVisible (! libraryToggle.getToggleState() && showsKindButton);
    resized();
}

void SearchLayout::setSearchMode (SearchParameters::SearchType kind)
{
    searchClient.searchParameters.kind = kind;
    refreshSearch (true);
}

void SearchLayout::showLocalLibrary (bool on)
{
    // Without a notification buttonClicked is not called, so this changes the toggle without
    // starting a search.
    libraryToggle.setToggleState (on, juce::dontSendNotification);
    refreshUI();
}

bool SearchLayout::isPackMode() const
{
    const auto kind = searchClient.searchParameters.kind;
    return kind == SearchParameters::audioPackSearch || kind == SearchParameters::presetPackSearch;
}

SearchParameters& SearchLayout::getSearchParams()
{
    return searchClient.searchParameters;
}

void SearchLayout::clearSearch()
{
    // A fresh tree rather than an emptied one: linkSearchResults compares by identity and would
    // ignore the tree it already shows.
    results = juce::ValueTree ("Results");
    cols->linkSearchResults (results);
}

bool SearchLayout::isSearchingLocally() const
{
    // False does not mean the matches are listed yet: the thread ends after posting them, and
    // localSearchDone turns true when they are merged.
    return searchThread->isThreadRunning();
}

//==============================================================================
void SearchLayout::searchLocal()
{
    auto* p = processor.get();
    // With no processor there is nothing local to wait for, so that half counts as done.
    localSearchDone = p == nullptr;
    if (p == nullptr)
        return;

    // The processor's trees belong to the message thread: the thread gets copies.
    p->refreshPresetsTree();
    auto packs = p->getPackTree (true);
    auto entries = p->getPresetsTree();

    juce::ValueTree copy;
    {
        // The entries are the library's, which other threads change under its lock.
        const juce::ScopedLock searching (BrowserShared::getSearchLock());
        const juce::ScopedLock sl (sharedData->getLibrary().getLock());
        // Copied under both locks, which are released before start() waits for the previous
        // thread.
        copy = entries.createCopy();
    }

    // The raised generation also disowns matches of the previous search that are posted but not
    // delivered yet.
    searchThread->start (searchClient.searchParameters.searchText, copy,
                         packs.isValid() ? packs.createCopy() : juce::ValueTree(), ++searchGeneration);
}

void SearchLayout::mergeLocalMatches (const LocalMatches& matches)
{
    const juce::ScopedLock sl (BrowserShared::getSearchLock());

    // Local matches do not overwrite (false): what the store has already delivered for the same
    // preset stays, apart from ownership being turned on.
    for (const auto& [pack, entry] : matches.presets)
        addPresetResultToPack (pack, entry, false);

    for (const auto& pack : matches.packs)
        addPackResult (pack);

    localSearchDone = true;
    updateNoResults();
}

void SearchLayout::addPresetResultToPack (const juce::String& packName, const juce::ValueTree& item, bool overwrite)
{
    const juce::ScopedLock sl (BrowserShared::getSearchLock());

    auto packs = results.getOrCreateChildWithName (LibraryKeys::packs, nullptr);

    auto all = packs.getChildWithProperty (LibraryKeys::name, allPack);
    if (! all.isValid())
    {
        all = juce::ValueTree (LibraryKeys::pack);
        all.setProperty (LibraryKeys::name, allPack, nullptr);
        all.setProperty (LibraryKeys::id, -1, nullptr);
        insertPack (packs, all);
    }

    bool created = false;
    auto pack = findOrAddPack (packs, packName, created);
    // A new pack node has only a name; refreshPack adds what the library knows about it.
    if (created)
        refreshPack (pack);

    const auto mergeInto = [&item, overwrite] (juce::ValueTree node)
    {
        auto list = node.getOrCreateChildWithName (LibraryKeys::presets, nullptr);
        // The same preset is recognised by id first and else by name, case ignored. A local "Warm
        // Pad" without an id is thus found when the store sends "warm pad" with id 12; with
        // overwrite set, its node takes over the store's properties, id included, and keeps its
        // place in the list.
        auto existing = item.hasProperty (LibraryKeys::id) ? list.getChildWithProperty (LibraryKeys::id, item[LibraryKeys::id]) : juce::ValueTree();

        if (! existing.isValid())
        {
            const auto name = item[LibraryKeys::name].toString();
            for (const auto& child : list)
                if (child[LibraryKeys::name].toString().equalsIgnoreCase (name))
                {
                    existing = child;
                    break;
                }
        }

        // Each list gets its own copy, since a tree node can have only one parent.
        if (! existing.isValid())
            insertItem (list, item.createCopy());
        else if (overwrite)
            existing.copyPropertiesAndChildrenFrom (item, nullptr);
        else if ((bool) item[LibraryKeys::owned] && ! (bool) existing[LibraryKeys::owned])
            existing.setProperty (LibraryKeys::owned, true, nullptr);   // bought meanwhile: ownership only ever turns on
    };

    mergeInto (pack);
    // A preset whose pack is itself called "All" is merged once, not twice.
    if (pack != all)
        mergeInto (all);
}

void SearchLayout::parseAudioClipsTree (const juce::ValueTree& clips)
{
    results.setProperty (searchTypeId, "clips", nullptr);
    auto packs = results.getOrCreateChildWithName (LibraryKeys::packs, nullptr);

    auto all = packs.getChildWithProperty (LibraryKeys::name, allPack);
    if (! all.isValid())
    {
        all = juce::ValueTree (LibraryKeys::pack);
        all.setProperty (LibraryKeys::name, allPack, nullptr);
        insertPack (packs, all);
    }

    for (const auto& clip : clips)
    {
        auto packName = clip[LibraryKeys::pack].toString();
        if (packName.isEmpty())
            packName = userPack;

        bool created = false;
        auto pack = findOrAddPack (packs, packName, created);
        if (created)
            refreshPack (pack);

        // Clips go into "All" and into their pack, both under a presets child, where itemsOf in
        // SearchCols looks first. If the pack is "All" itself, the break ends the loop after one
        // pass.
        for (auto node : { all, pack })
        {
            auto list = node.getOrCreateChildWithName (LibraryKeys::presets, nullptr);
            if (! list.getChildWithProperty (LibraryKeys::id, clip[LibraryKeys::id]).isValid())
                insertItem (list, clip.createCopy());

            if (node == pack)
                break;
        }
    }
}

void SearchLayout::addPackResult (const juce::ValueTree& pack)
{
    const juce::ScopedLock sl (BrowserShared::getSearchLock());

    auto packs = results.getOrCreateChildWithName (LibraryKeys::packs, nullptr);
    bool created = false;
    auto node = findOrAddPack (packs, pack[LibraryKeys::name].toString(), created);
    // Replaces the node's properties but leaves its children, so presets already merged into this
    // pack stay.
    node.copyPropertiesFrom (pack, nullptr);
}

juce::String SearchLayout::productForPacks() const
{
    // Preset kinds look packs up under the processor's name; the other kinds, or a view whose
    // processor is gone, use the audio product.
    if (searchClient.searchParameters.kind >= SearchParameters::presetSearch)
        if (auto* p = processor.get())
            return p->getName();

    return LibraryManager::audioProduct;
}

void SearchLayout::refreshPack (juce::ValueTree node)
{
    const auto id = VarInt::property (node, LibraryKeys::id, -1);
    const auto name = node.getProperty (LibraryKeys::name, userPack).toString();
    const auto product = productForPacks();
    auto& library = sharedData->getLibrary();

    // A valid record found by id is copied only if its name and id both agree with the node, and
    // the lookup by name is not tried after it. Without an id, as for a node fresh from
    // findOrAddPack, the name decides.
    if (id != -1)
    {
        const auto known = library.getPackMeta (product, id);
        if (known.isValid())
        {
            if (known.getNumProperties() > 0 && known[LibraryKeys::name].toString() == name && VarInt::read (known[LibraryKeys::id], 0) == id)
                node.copyPropertiesFrom (known, nullptr);
            return;
        }
    }

    // An empty record is passed over, because copyPropertiesFrom also removes what the source
    // lacks and would take the node's name away.
    const auto byName = library.getPackMeta (product, name);
    if (byName.isValid() && byName.getNumProperties() > 0)
        node.copyPropertiesFrom (byName, nullptr);
}

void SearchLayout::addOnlineResults (juce::ValueTree reply)
{
    if (! reply.isValid() || reply.getNumChildren() == 0)
        return;

    if (const auto presets = reply.getChildWithName (LibraryKeys::presets); presets.isValid())
    {
        const juce::ScopedLock sl (BrowserShared::getSearchLock());
        for (const auto& child : presets)
        {
            auto pack = child[LibraryKeys::pack].toString();
            // Store results overwrite (true), so details from the service replace those of a local
            // match; a preset without a pack goes to "User".
            addPresetResultToPack (pack.isNotEmpty() ? pack : userPack, child, true);
        }
    }
    else if (const auto clips = reply.getChildWithName ("clips"); clips.isValid())
    {
        parseAudioClipsTree (clips);
    }

    if (const auto pagination = reply.getChildWithName ("pagination"); pagination.isValid())
    {
        const auto page = VarInt::property (pagination, pageId, 0);
        const auto pages = VarInt::property (pagination, pagesId, 0);
        searchClient.searchParameters.page = page;
        searchClient.searchParameters.pageCount = pages;

        // The first pages follow one another by themselves: after page 2 of 5 another is requested
        // as long as 2 is below maxAutoPages. Beyond that limit, further pages come when
        // SearchCols asks for them.
        if (page < pages && page < maxAutoPages)
            searchClient.nextPageOfSearchResults();
    }
}

void SearchLayout::setOwned (juce::ValueTree tree, int id)
{
    // Walks the whole tree, because the same item has one copy under "All" and another under its
    // pack, and both need the flag.
    for (auto child : tree)
    {
        if (VarInt::property (child, LibraryKeys::id, -1) == id)
        {
            child.setProperty (LibraryKeys::owned, 1, nullptr);

            if (child.hasProperty (LibraryKeys::title))
                searchClient.getClipInfo (id, false, false);
            else
                searchClient.getPreset (id, false);
        }

        setOwned (child, id);
    }
}

bool SearchLayout::stepPreset (int delta)
{
    if (processor.get() == nullptr || searchClient.searchParameters.kind != SearchParameters::presetSearch)
        return false;

    // Steps through the rows as listed, so the order is the one on screen; rows without a name
    // cannot be loaded and are left out.
    auto& column = cols->getPresetColumn();
    juce::Array<juce::ValueTree> listed;
    for (int i = 0; i < column.getNumRows(); ++i)
        if (const auto item = column.getRow (i)->getNode(); item[LibraryKeys::name].toString().isNotEmpty())
            listed.add (item);

    if (listed.isEmpty())
        return false;

    const auto current = processor->getCurrentPresetName();
    int index = -1;
    for (int i = 0; i < listed.size() && index < 0; ++i)
        if (listed.getReference (i)[LibraryKeys::name].toString().equalsIgnoreCase (current))
            index = i;

    const auto n = listed.size();
    // The double modulo wraps both ways: among 5 presets, +1 from index 4 gives 0, and -1 from
    // index 0 gives (-1 + 5) % 5 = 4. If the current preset is not listed, stepping forward starts
    // at the first and backward at the last.
    const auto next = index < 0 ? (delta > 0 ? 0 : n - 1) : ((index + delta) % n + n) % n;
    column.setFocusedItem (listed[next]);
    cols->loadItem (listed[next]);
    return true;
}

//==============================================================================
void SearchLayout::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A preset saved, downloaded or bought anywhere in the process changes the library's
    // lists: the local matches are merged in again (the store's pages stay as they are).
    if (source == &sharedData->getLibrary())
    {
        searchLocal();
        return;
    }

    if (source == &searchClient)
        handleReplies (searchClient, lastSearchReply);
    else if (source == &libraryClient)
        handleReplies (libraryClient, lastLibraryReply);
    else
        return;

    refreshUI();
    cols->refreshUI();
    updateNoResults();

    // A failed request's message comes while the client's thread is still winding down (so
    // still busy): the notice is shown by the timer once it has ended, not at whatever repaint
    // of the view happens next.
    if (! sharedData->isOnline() && ! isTimerRunning())
        startTimer (100);
}

void SearchLayout::handleReplies (API_Adaptor& from, int& lastHandled)
{
    // Change messages coalesce and replies stay cached for a while: each reply is acted on
    // once, oldest first, so neither a burst nor a repeated message loses or repeats a page.
    int newest = lastHandled;

    for (const auto& reply : from.getResponsesToConsume())
    {
        if (reply.serial <= lastHandled)
            continue;

        // Serials are compared with the old mark until the loop ends: with 4 handled so far,
        // serials 6 and 5 are both taken, and the mark then becomes 6.
        newest = juce::jmax (newest, reply.serial);
        handleReply (reply, &from == &searchClient);
    }

    lastHandled = newest;
}

bool SearchLayout::handleReply (const API_Adaptor::Response& reply, bool fromSearchClient)
{
    const auto& tree = reply.tree;

    if (reply.isFileDownload())
        return true;   // pack pictures: the columns look for them again below

    for (auto path : { "audioclip/search_audio/", "pack/search/", "presets/get_presets/", "presets/search_packs/" })
        if (isSearchReplyOf (reply, path))
        {
            // Another view's search (or one of the library's) is none of this view's business.
            if (fromSearchClient)
            {
                addOnlineResults (tree.createCopy());
                storeSearchDone = true;
            }
            return true;
        }

    if (isSearchReplyOf (reply, "presets/get_pack/"))
    {
        if (tree.hasProperty (LibraryKeys::name))
        {
            // With no packs in the results this gives an invalid node, so a reply that comes after
            // clearSearch() can still update the library without touching the results.
            auto node = results.getChildWithName (LibraryKeys::packs).getChildWithProperty (LibraryKeys::name, tree[LibraryKeys::name]);
            if (auto* p = processor.get())
                sharedData->getLibrary().updatePackMeta (p->getName(), tree);
            if (node.isValid())
                node.copyPropertiesFrom (tree, nullptr);
        }
        return true;
    }

    if (isSearchReplyOf (reply, "clip/get_pack_info/"))
    {
        if (tree.hasProperty (LibraryKeys::packName))
        {
            auto info = tree.createCopy();
            // The reply names the pack under another key. The copy needs the usual name as well:
            // the results are searched by it, and copyPropertiesFrom below would otherwise remove
            // the node's name.
            info.setProperty (LibraryKeys::name, info[LibraryKeys::packName], nullptr);
            auto node = results.getChildWithName (LibraryKeys::packs).getChildWithProperty (LibraryKeys::name, info[LibraryKeys::name]);
            sharedData->getLibrary().updatePackMeta (LibraryManager::audioProduct, info);
            if (node.isValid())
                node.copyPropertiesFrom (info, nullptr);
        }
        return true;
    }

    if (isSearchReplyOf (reply, "presets/purchase/") || isSearchReplyOf (reply, "clip/purchase/"))
    {
        const auto id = VarInt::property (tree, isSearchReplyOf (reply, "clip/purchase/") ? "clip_id" : "preset_id", -1);
        // A reply without the id reads as -1 and marks nothing.
        if (id >= 1)
            setOwned (results, id);
        return true;
    }

    return false;
}

void SearchLayout::labelTextChanged (juce::Label* label)
{
    if (label != &searchBox)
        return;

    auto& params = searchClient.searchParameters;
    const auto text = searchBox.getText();

    if (text.equalsIgnoreCase (searchBox.getHintText()))
    {
        // The hint with no search active is no change, so the same results are not fetched again.
        // Emptying the field reports the hint twice, once from textWasChanged and once from the
        // change that led to it, and this stops the second report too.
        if (params.searchText.isEmpty())
            return;

        params.searchText = {};
    }
    else
    {
        params.searchText = text;
        params.page = 1;
        // A typed text is searched across packs, so the pack chosen by an earlier click on a tile
        // is dropped.
        params.packId = -1;
        params.packName = {};
    }

    refreshSearch (true);
}

void SearchLayout::buttonClicked (juce::Button* button)
{
    if (button == &kindButton)
    {
        refreshSearch (true);
    }
    else if (button == &libraryToggle)
    {
        refreshUI();
        refreshSearch (true);
    }
}

void SearchLayout::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    auto item = tree.getChild (0);

    if (property == juce::Identifier ("balance"))
    {
        if (item.isValid())
            item.setProperty (LibraryKeys::owned, 1, nullptr);

        // Posted with a weak reference, as the view may be gone by the time the message thread
        // gets to it.
        juce::MessageManager::callAsync ([target = juce::WeakReference<SearchLayout> (this)]
        {
            if (auto* layout = target.get())
                layout->refreshUI();
        });
    }

    // If the processor's current metadata has this item's id, it is told of the ownership too.
    if (auto* p = processor.get(); p != nullptr && item.isValid() && property == LibraryKeys::owned
        && p->getCurrentMetadata()[LibraryKeys::id] == item[LibraryKeys::id])
        p->updateLibraryMeta (item);
}

//==============================================================================
void SearchLayout::paint (juce::Graphics& g)
{
    g.fillAll (findColour (StyleSheet::deepBackgroundColourId));

    // Where the tiles and rows would be: the columns are empty and let it show.
    if (noResultsShown)
    {
        g.setColour (findColour (StyleSheet::textColourId));
        g.setFont (juce::Font (15.0f, juce::Font::italic));
        g.drawText (noResultsText, noResultsBounds(), juce::Justification::centred, true);
    }
}

juce::Rectangle<int> SearchLayout::noResultsBounds() const
{
    // Shared by paint() and updateNoResults(), so the repainted area is the one drawn; it follows
    // the columns when the offline strip pushes them down.
    return { 0, cols->getY() + 8, getWidth(), 24 };
}

void SearchLayout::updateNoResults()
{
    if (std::exchange (noResultsShown, showsNoResults()) != noResultsShown)
        repaint (noResultsBounds());
}

bool SearchLayout::showsOfflineBox() const
{
    return ! sharedData->isOnline() && ! searchClient.isBusy();
}

bool SearchLayout::hasResults() const
{
    // A pack other than "All" counts even with no presets, since a pack can match by its own name;
    // "All" needs at least one preset.
    for (const auto& pack : results.getChildWithName (LibraryKeys::packs))
        if (nameOf (pack) != allPack || pack.getChildWithName (LibraryKeys::presets).getNumChildren() > 0)
            return true;

    return false;
}

bool SearchLayout::showsNoResults() const
{
    // Both halves have to be over, so the notice does not come up while first matches may still
    // arrive.
    return localSearchDone && storeSearchDone && ! hasResults();
}

void SearchLayout::paintOverChildren (juce::Graphics& g)
{
    // Whatever went offline or online since the timer last looked starts it again.
    if (showsOfflineBox() != offlineBoxShown && ! isTimerRunning())
        startTimer (100);

    // Drawn from the stored flag that resized() also uses, so the box appears where room has been
    // made for it.
    if (! offlineBoxShown)
        return;

    const auto dots = juce::String::repeatedString (".", shownOfflineDots);
    const auto box = offlineBoxBounds().toFloat();

    g.setColour (findColour (StyleSheet::backgroundColourId).withAlpha (0.9f));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (findColour (StyleSheet::textColourId));
    g.setFont (14.0f);
    g.drawText (dots + " Offline " + dots, box, juce::Justification::centred, false);
}

// Gives 0 while no exchange is under way, else 1 to 4: a counter of 1500 ms makes 5 steps of 300,
// 5 % 4 is 1, so 2 dots.
int SearchLayout::offlineDots()
{
    // Still between attempts: a notice that moves while nothing happens would repaint
    // whatever lies under it several times a second for as long as the service is away.
    if (! ServiceConnection::isExchangeInFlight())
        return 0;

    // Evenly: each count shows for the same time.
    return 1 + (int) ((juce::Time::getMillisecondCounter() / 300) % 4);
}

juce::Rectangle<int> SearchLayout::offlineBoxBounds() const
{
    // In a strip of its own under the search field: the tiles and rows move down for it.
    return juce::Rectangle<int> (120, offlineStripHeight - 2).withCentre ({ getWidth() / 2, fieldRowHeight + offlineStripHeight / 2 });
}

void SearchLayout::timerCallback()
{
    // Runs while the service is unreachable: it brings the notice up once the last request has
    // ended (making room for it), repaints the notice alone when its dots move or stop (not
    // while its window is hidden or minimised: the dots catch up when it shows again), and
    // takes it away once any client of the process has reached the service again.
    const auto shown = showsOfflineBox();
    const auto dots = offlineDots();

    if (shown != offlineBoxShown)
    {
        offlineBoxShown = shown;
        shownOfflineDots = dots;
        resized();
        repaint();
    }
    else if (shown && dots != shownOfflineDots && WindowShowing::isShowing (*this))
    {
        shownOfflineDots = dots;
        repaint (offlineBoxBounds());
    }

    // A busy client hides the box too, so the timer goes on until the service has been reached as
    // well.
    if (! shown && sharedData->isOnline())
        stopTimer();
}

void SearchLayout::resized()
{
    if (libraryToggle.isVisible())
        libraryToggle.setBounds (0, 0, 25, 20);

    const auto boxWidth = juce::jmin (getWidth() - 4, 140);
    // At a width of 300 the field is 140 wide from x = 80 and the kind button starts at 224; below
    // a width of 144 the field shrinks to leave 4 pixels.
    searchBox.setBounds (getWidth() / 2 - boxWidth / 2, 0, boxWidth, 24);
    kindButton.setBounds (searchBox.getRight() + 4, 0, 40, 20);

    // The strip's height is added while the offline notice shows, and a view lower than that gives
    // the columns a height of 0 rather than a negative one.
    const auto top = fieldRowHeight + (offlineBoxShown ? offlineStripHeight : 0);
    cols->setBounds (0, top, getWidth(), juce::jmax (0, getHeight() - top));
}

// Another arrangement of the controls in one row, with the columns left as they are. The kind
// button takes its 45 pixels even when hidden, so the field starts at 79; a view 600 wide gives it
// 148 - 79 - 4 = 65.
void SearchLayout::resized_sidebar()
{
    libraryToggle.setBounds (4, 4, 30, 20);
    kindButton.setVisible (showsKindButton);
    kindButton.setBounds (libraryToggle.getRight(), 4, 45, 20);
    const auto x = kindButton.getRight();
    searchBox.setBounds (x, 4, juce::roundToInt ((float) (getWidth() - 8) * 0.25f) - x - 4, 20);
}

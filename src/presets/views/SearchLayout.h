#pragma once

#include "SearchBox.h"
#include "SearchCols.h"

#include "framework/MySharedData.h"
#include "online/API_Adaptor.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/DisplayTimer.h"

#include <memory>
#include <vector>

class InternalPlugin;

/** The search view of the preset browser: a search field, a kind button (clip player only), a
    hidden library toggle and the result columns below them.

    One search does two things at once: the processor's own presets and packs are searched
    locally, and the store is searched through the view's own service client, so each view
    shows its own search (its text, kind, pack and pages) and nothing of another view's. Both
    land in one results tree, grouped by pack ("All" first, then the packs by name; "All"
    collects every result, "User" those without a pack), which the result columns show; a store
    item replaces a local one of the same id or name, whichever came first. Each pack lists its
    items by name (natural order, case ignored), so a list reads the same whichever results
    came first. Store pages follow one another automatically, at most maxAutoPages of one
    search. A search that is over and found nothing says "No results" under the field; Return in
    the field searches again even on an unchanged text. Pack information, purchases and
    downloads go through the content library's client, whose replies every view hears.

    Threads: everything runs on the message thread except the local search's filtering, which
    looks at files on the thread "Preset Search". That thread works on copies taken on the
    message thread and hands its matches back there, where they are merged under the
    process-wide search lock (BrowserShared::getSearchLock), so the results tree only ever
    changes on the message thread. A restart asks a running local search to stop and waits
    for it without ever killing it; matches of a search that was replaced are dropped.

    Owns its field, buttons, columns, search client and thread; the processor (weakly held)
    and the library's client belong to others. Openers only construct it with the processor,
    add it and position it. */
class SearchLayout : public ColorShiftingComponent,
                     private juce::ChangeListener,
                     private juce::Label::Listener,
                     private juce::Button::Listener,
                     private juce::ValueTree::Listener,
                     private DisplayTimer
{
public:
    explicit SearchLayout (InternalPlugin* processor);
    ~SearchLayout() override;

    /** Starts again (new empty results, local search, store search with the client's cache
        and queue cleared) or, without restart, sends the client's search once more. */
    void refreshSearch (bool restart);

    /** Labels, colours and shows the kind button, then lays out. */
    void refreshUI();

    void setSearchMode (SearchParameters::SearchType kind);
    void showLocalLibrary (bool on);
    bool isPackMode() const;
    SearchParameters& getSearchParams();

    /** A new, empty results tree of type "Results". */
    void clearSearch();

    /** Starts the local search of the processor's presets and packs for the client's search
        text; its matches are merged when the thread hands them back. */
    void searchLocal();

    /** Merges one store reply: presets (replacing local items), clips, and its paging, which
        asks for the next page while there are more and fewer than maxAutoPages came. */
    void addOnlineResults (juce::ValueTree reply);

    /** Merges one preset into its pack and into "All"; an item of the same "id", else of the
        same "name" (case ignored), is replaced only when overwriting. */
    void addPresetResultToPack (const juce::String& packName, const juce::ValueTree& item, bool overwrite);

    /** Merges audio clips into their packs and "All"; clips already there stay as they are. */
    void parseAudioClipsTree (const juce::ValueTree& clips);

    /** Merges one pack node by "name", replacing its properties. */
    void addPackResult (const juce::ValueTree& pack);

    /** Fills a pack node from the library's pack of its id, else of its name. */
    void refreshPack (juce::ValueTree pack);

    /** Marks every node of that id below the tree as owned and asks the service for it again. */
    void setOwned (juce::ValueTree tree, int id);

    /** Loads the preset `delta` places from the loaded one in the list the item column shows,
        wrapping around (the first or the last when the loaded one is not listed); false when
        it lists no presets. */
    bool stepPreset (int delta);

    /** The compact layout of embedding views: toggle, kind button and field in one row. */
    void resized_sidebar();

    juce::ValueTree getResults() const noexcept       { return results; }
    juce::ValueTree getFocusedTree() const noexcept   { return focused; }
    SearchBox& getSearchBox() noexcept                { return searchBox; }
    juce::TextButton& getKindButton() noexcept        { return kindButton; }
    SearchCols& getColumns() noexcept                 { return *cols; }

    /** Whether the local search thread is at work. */
    bool isSearchingLocally() const;

    static constexpr int maxAutoPages = 20;

    /** Whether the offline notice is due: the service did not answer the latest request of the
        process, and the search client has nothing in flight. The notice shows in a strip of
        its own under the search field, the columns below it (within 100 ms of being due). Its
        dots move while some client of the process is trying the service and are gone between
        attempts: a still notice repaints nothing. */
    bool showsOfflineBox() const;
    bool isOfflineBoxShown() const noexcept           { return offlineBoxShown; }

    /** Where the offline notice shows: all it repaints while its dots move. */
    juce::Rectangle<int> offlineBoxBounds() const;

    /** Whether the last search is over and found nothing, locally or in the store (or the store
        could not be asked): the view then says so under the search field. */
    bool showsNoResults() const;
    bool hasResults() const;
    bool isNoResultsShown() const noexcept            { return noResultsShown; }

    static constexpr const char* noResultsText = "No results";

    static constexpr int fieldRowHeight = 28, offlineStripHeight = 24;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;

    /** The offline notice's dots on each side: while an exchange is in flight 1 to 4, one more
        every 300 ms, then 1 again; none between attempts. */
    static int offlineDots();
    int shownOfflineDots = 0;
    bool offlineBoxShown = false;

    class SearchThread;

    /** What the search thread found: entries with the pack they go to, and matching packs. */
    struct LocalMatches
    {
        std::vector<std::pair<juce::String, juce::ValueTree>> presets;
        std::vector<juce::ValueTree> packs;
    };

    void mergeLocalMatches (const LocalMatches&);
    juce::String productForPacks() const;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void labelTextChanged (juce::Label*) override;
    void buttonClicked (juce::Button*) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    /** Acts on the replies of one client that came since the last call (each reply once);
        search replies are taken only from the view's own client. */
    void handleReplies (API_Adaptor& from, int& lastHandled);

    /** Acts on one reply; false when its endpoint is not one of ours. */
    bool handleReply (const API_Adaptor::Response&, bool fromSearchClient);

    juce::SharedResourcePointer<MySharedData> sharedData;
    API_Adaptor searchClient;
    API_Adaptor& libraryClient;
    juce::WeakReference<InternalPlugin> processor;
    juce::ValueTree focused { "focused" };
    juce::ValueTree results { "results" };
    SearchBox searchBox { "search", "search" };
    juce::DrawableButton libraryToggle { "Library", juce::DrawableButton::ImageFitted };
    juce::TextButton kindButton;
    std::unique_ptr<SearchCols> cols;
    std::unique_ptr<SearchThread> searchThread;
    bool showsKindButton = false;
    int searchGeneration = 0;
    int lastSearchReply = 0, lastLibraryReply = 0;
    bool localSearchDone = false, storeSearchDone = false, noResultsShown = false;

    /** Shows or takes away the words "No results" when the search's state calls for it. */
    void updateNoResults();
    juce::Rectangle<int> noResultsBounds() const;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SearchLayout)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchLayout)
};

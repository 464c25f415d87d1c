#pragma once

#include "framework/MySharedData.h"
#include "online/API_Adaptor.h"
#include "presets/views/SearchBox.h"
#include "presets/views/ValueTreeTable.h"
#include "ui/editor/DynamicControl.h"

#include <memory>

class LibraryManager;

/** The panel of the lower sidebar's " Library " tab: a search box, a "scan" button that opens
    the library's scan-folder window, two paging buttons and the results table.

    Typing searches the user's local samples and tracks at once and sends the marketplace audio
    search to the service on the panel's own client; Return searches again even when the text
    has not changed. The table lists the panel's own results: the local matches, then the
    store's clips of the page shown (a store clip's "path" is its download link when owned, else
    its preview link until it is bought). "next >" and "< prev" show the store's next and
    previous pages in place of the ones listed (the local matches go with the first page), each
    enabled only while the service has such a page; scrolling to the table's end adds the next
    page below. A double click on a result whose "path" is a web address downloads it into the
    library. With no results the table hides and the search box sits in the middle. The panel
    says why a search brought nothing: that the service cannot be reached (nothing answered, or
    no service is set), that the store search failed, or that there are no results; the notice
    stays until the next search or page.

    Message thread only. The tab owns the panel; the panel owns its widgets, table, results and
    search client. */
class AudioSearchUI : private juce::Label::Listener,
                      private juce::Button::Listener,
                      private juce::ChangeListener,
                      private juce::ValueTree::Listener,
                      public DynamicControl
{
public:
    AudioSearchUI();
    ~AudioSearchUI() override;

    void setAudioMarketOnly (bool marketOnly);

    /** Clears the results and searches the library and the store; a text that is empty or
        begins with "Search" does nothing. */
    void searchFor (const juce::String& text);

    /** Whether the panel's search client has a request in flight. */
    bool isSearching() const;

    /** What the panel says about the store search: empty, or why it brought nothing. */
    const juce::String& getNotice() const noexcept   { return notice; }

    /** The store's pages listed: the first and the last (0 before the store has answered). */
    int getFirstPageShown() const noexcept           { return firstPageShown; }
    int getLastPageShown() const noexcept            { return lastPageShown; }

    static constexpr const char* noResultsText = "No results";

    SearchBox& getSearchBox() noexcept            { return searchBox; }
    juce::TextButton& getScanButton() noexcept    { return scanButton; }
    juce::TextButton& getNextButton() noexcept    { return nextButton; }
    juce::TextButton& getPrevButton() noexcept    { return prevButton; }
    ValueTreeTable& getTable() noexcept           { return *table; }
    juce::ValueTree getResults() const noexcept   { return results; }

    void resized() override;
    void resized_AudioMarket();
    void paint (juce::Graphics&) override;

private:
    void labelTextChanged (juce::Label*) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;

    /** A store clip that has become owned (bought through the table) offers its download. */
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    void clearResults();
    void addLocalMatches();

    /** Asks the store for a page of the current search: a new search from its first page, or
        another page that is to replace the ones listed. */
    void requestPage (int page, bool newSearch);

    void addStoreClips (const API_Adaptor::Response& reply);
    void updatePagingButtons();
    juce::Rectangle<int> noticeBounds() const;

    juce::SharedResourcePointer<MySharedData> sharedData;
    LibraryManager* library;
    API_Adaptor searchClient;
    juce::ValueTree results { "searchResults" };
    SearchBox searchBox { "Search", "Search" };
    juce::TextButton scanButton { "scan" }, nextButton { "next >" }, prevButton { "< prev" };
    std::unique_ptr<ValueTreeTable> table;
    bool marketOnly = false;
    juce::String lastSearch, notice;
    int lastHandledReply = 0;
    int firstPageShown = 0, lastPageShown = 0;
    int pageAwaited = 0;   ///< a page asked for by "next >" or "< prev" (0: none), listed alone when it comes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSearchUI)
};

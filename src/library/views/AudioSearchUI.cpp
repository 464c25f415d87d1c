/*
 * Searches the user's library and the online store for one text and lists both sets of matches in
 * a single table. searchFor starts both: local matches are listed at once, while store clips
 * arrive later through changeListenerCallback and are merged by addStoreClips. The rows live in
 * results, the tree the table was built on, and the layout follows the number of rows. Three page
 * numbers steer the paging: pageAwaited is the page a button asked for, or 0, while firstPageShown
 * and lastPageShown bound the pages now listed.
 */
#include "AudioSearchUI.h"

#include "framework/VarInt.h"
#include "library/LibraryKeys.h"
#include "library/LibraryManager.h"
#include "online/NewReplies.h"
#include "online/ServiceConnection.h"
#include "online/ServiceEndpoint.h"
#include "ui/style/StyleSheet.h"

AudioSearchUI::AudioSearchUI() : DynamicControl ("Library"), library (&sharedData->getLibrary())
{
    const std::pair<juce::TextButton*, int> buttons[] {
        { &scanButton, juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom },
        { &nextButton, juce::Button::ConnectedOnLeft },
        { &prevButton, juce::Button::ConnectedOnRight }
    };
    for (auto& [button, edges] : buttons)
    {
        addAndMakeVisible (*button);
        button->addListener (this);
        button->setConnectedEdges (edges);
    }

    // The table is built on this panel's own tree and client, so both have to outlive it; the
    // destructor resets it while they still exist.
    table = std::make_unique<ValueTreeTable> (results, searchClient);
    addAndMakeVisible (*table);
    for (auto* key : { "id", "download_link", "preview_link" })
        table->makeColumnInvisible (key);
    table->setColumnNames ({ "title", "artist", "source", "price", "tags", "length", "key", "bpm", "type", "pack" });

    addAndMakeVisible (searchBox);
    searchBox.setEditable (true, false, false);
    searchBox.addListener (this);
    // Return on unchanged text brings no labelTextChanged, so repeating a search goes through
    // here.
    searchBox.onReturnUnchanged = [this] { searchFor (searchBox.getText()); };
    updatePagingButtons();

    getConstrainer().setSizeLimits (400, 120, 2000, 1000);
    expandedWidth = 500;

    searchClient.addChangeListener (this);
    table->addChangeListener (this);
    results.addListener (this);
    addMouseListener (this, true);
}

AudioSearchUI::~AudioSearchUI()
{
    removeMouseListener (this);
    results.removeListener (this);
    table->removeChangeListener (this);
    searchClient.removeChangeListener (this);
    table.reset();
}

void AudioSearchUI::setAudioMarketOnly (bool m)
{
    marketOnly = m;
    resized();
    repaint();
}

bool AudioSearchUI::isSearching() const
{
    return searchClient.isBusy();
}

// Empties the list and the notice only. The search text stays, because addStoreClips needs it to
// find the local matches again after clearing.
void AudioSearchUI::clearResults()
{
    results.removeAllChildren (nullptr);
    results.removeAllProperties (nullptr);
    notice = {};
}

void AudioSearchUI::labelTextChanged (juce::Label*)
{
    const auto text = searchBox.getText();

    if (text.isEmpty() || text == "Search for Sound")
    {
        clearResults();
        resized();
        return;
    }

    searchFor (text);
}

void AudioSearchUI::searchFor (const juce::String& text)
{
    if (text.trim().isEmpty() || text.startsWith ("Search"))
        return;

    clearResults();
    // Set before the next two calls, which both read it.
    lastSearch = text;
    requestPage (1, true);
    addLocalMatches();
    resized();
}

void AudioSearchUI::addLocalMatches()
{
    SearchParameters parameters;
    parameters.searchText = lastSearch.trim();
    parameters.kind = SearchParameters::audioClipSearch;

    // The library's own results hold the latest search's matches; the panel lists its copies.
    library->getSearchResults().removeAllChildren (nullptr);
    // A ValueTree node has one parent at a time, so the originals cannot be listed here while they
    // belong to the library's results.
    for (const auto& found : library->searchAudio (parameters))
        results.appendChild (found.createCopy(), nullptr);
}

void AudioSearchUI::requestPage (int page, bool newSearch)
{
    // Paging starts from the client's parameters and so keeps the running search's text and kind;
    // a new search starts from fresh ones.
    auto parameters = searchClient.searchParameters;

    if (newSearch)
    {
        parameters = {};
        parameters.searchText = lastSearch.trim();
        parameters.kind = SearchParameters::audioClipSearch;
        firstPageShown = lastPageShown = 0;
    }

    parameters.page = page;
    // 0 lets the first store reply join the local matches already listed; a page number makes
    // addStoreClips replace the list.
    pageAwaited = newSearch ? 0 : page;
    notice = {};

    // The search forgets the replies and requests still waiting: only the page asked for last
    // is listed.
    searchClient.refreshSearch (parameters, true);

    if (ServiceEndpoint::whyUnavailable().isNotEmpty())
    {
        // There is no reply to wait for, and a page still awaited would keep both paging buttons
        // disabled.
        pageAwaited = 0;
        notice = ServiceConnection::unreachableText;
    }

    updatePagingButtons();
}

void AudioSearchUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &searchClient)
    {
        for (const auto& reply : NewReplies::to (searchClient, "audioclip/search_audio/", lastHandledReply))
            addStoreClips (reply);

        updatePagingButtons();
        resized();
        return;
    }

    if (source != table.get())
        return;

    auto item = table->getFocusedItem();
    if (item.getNumChildren() > 0)
        item = item.getChild (0);

    // Only a web address starts a download; a row whose path is an absolute local one is left
    // alone.
    const auto path = item["path"].toString();
    if (! juce::File::isAbsolutePath (path) && juce::URL::isProbablyAWebsiteURL (path))
        library->downloadFile (juce::URL (path));
}

void AudioSearchUI::addStoreClips (const API_Adaptor::Response& reply)
{
    if (reply.failed() || reply.tree.hasProperty ("error_message"))
    {
        // What is listed stays: the page asked for did not come.
        pageAwaited = 0;
        notice = reply.tree.hasProperty ("error_message") ? reply.tree["error_message"].toString()
               : reply.code == 0 ? juce::String (ServiceConnection::unreachableText)
                                 : juce::String ("The store search failed");
        return;
    }

    const auto pagination = reply.tree.getChildWithName ("pagination");
    const auto page = VarInt::property (pagination, "page", 1);

    if (pageAwaited != 0)
    {
        // Only the page asked for replaces what is listed; the local matches go with the first.
        if (page != pageAwaited)
            return;

        pageAwaited = 0;
        clearResults();
        if (page == 1)
            addLocalMatches();
        firstPageShown = page;
    }
    else if (firstPageShown == 0)
    {
        // The first reply of a new search. Later pages that no button asked for move only
        // lastPageShown: with pages 1 to 3 listed, Next asks for 4, its reply sets both numbers to
        // 4, and Previous then asks for 3.
        firstPageShown = page;
    }

    notice = {};
    lastPageShown = page;

    for (const auto& clip : reply.tree.getChildWithName ("clips"))
    {
        // A clip already listed, from the library or an earlier page, keeps its row and is not
        // added twice. Clips without an id cannot be compared, so they are all added.
        const auto id = clip[LibraryKeys::id];
        if (! id.isVoid() && results.getChildWithProperty (LibraryKeys::id, id).isValid())
            continue;

        auto entry = clip.createCopy();
        const auto owned = (bool) clip.getProperty (LibraryKeys::owned, false);
        entry.setProperty (LibraryKeys::path, clip[owned ? LibraryKeys::downloadLink : LibraryKeys::previewLink], nullptr);
        results.appendChild (entry, nullptr);
    }

    // The table pages on through the client's search.
    if (pagination.isValid())
    {
        searchClient.searchParameters.page = page;
        searchClient.searchParameters.pageCount = VarInt::property (pagination, "pages", 1);
    }

    if (results.getNumChildren() == 0)
        notice = noResultsText;
}

// With 5 pages and pages 2 to 3 listed both buttons work; once page 5 is listed Next goes off.
// Both are off while a page is awaited, so a second click cannot ask for another.
void AudioSearchUI::updatePagingButtons()
{
    const auto pages = searchClient.searchParameters.pageCount;
    prevButton.setEnabled (pageAwaited == 0 && firstPageShown > 1);
    nextButton.setEnabled (pageAwaited == 0 && lastPageShown >= 1 && lastPageShown < pages);
}

void AudioSearchUI::buttonClicked (juce::Button* b)
{
    if (b == &scanButton)
        library->selectLibraryPaths();
    else if (b == &nextButton && lastPageShown >= 1)
        requestPage (lastPageShown + 1, false);
    else if (b == &prevButton && firstPageShown > 1)
        requestPage (firstPageShown - 1, false);

    resized();
}

void AudioSearchUI::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    resized();
}

// Moves a row from its preview to the full download once it becomes owned. The download link must
// be in the row before owned is set, and a path other than the preview link is kept. Setting the
// path calls this again with a different key, which does nothing.
void AudioSearchUI::valueTreePropertyChanged (juce::ValueTree& row, const juce::Identifier& key)
{
    if (key == LibraryKeys::owned && row.getParent() == results && (bool) row[LibraryKeys::owned]
        && row.hasProperty (LibraryKeys::downloadLink) && row[LibraryKeys::path] == row[LibraryKeys::previewLink])
        row.setProperty (LibraryKeys::path, row[LibraryKeys::downloadLink], nullptr);
}

void AudioSearchUI::resized()
{
    DynamicControl::resized();

    if (marketOnly)
    {
        resized_AudioMarket();
        return;
    }

    const auto w = getWidth(), h = getHeight();
    table->setBounds (166, 4, w - 170, h - 8);

    // The row count picks the layout, so resized has to run after results change. Without rows the
    // search box sits in the middle: a panel of 800 by 400 puts it at x = 300, y = 180, 200 wide
    // and 40 high.
    if (table->getNumRows() > 0)
    {
        table->setVisible (true);
        searchBox.setBounds (8, 8, 150, 17);
        const auto box = searchBox.getBounds();
        prevButton.setBounds (box.getX(), box.getBottom(), box.getWidth() / 2, 20);
        nextButton.setBounds (box.getX() + box.getWidth() / 2, box.getBottom(), box.getWidth() / 2, 20);
        prevButton.setVisible (true);
        nextButton.setVisible (true);
        scanButton.setBounds (box.getX(), prevButton.getBottom() + 4, box.getWidth(), 18);
    }
    else
    {
        table->setVisible (false);
        searchBox.setBounds (w * 3 / 8, h / 2 - 20, w / 4, 40);
        prevButton.setVisible (false);
        nextButton.setVisible (false);
        scanButton.setBounds (11, 40, 50, 20);
    }

    scanButton.toFront (false);
    scanButton.setVisible (true);
    repaint();
}

void AudioSearchUI::resized_AudioMarket()
{
    searchBox.setBounds (8, 8, 150, 17);
    const auto box = searchBox.getBounds();
    prevButton.setBounds (box.getX(), box.getBottom(), box.getWidth() / 2, 20);
    nextButton.setBounds (box.getX() + box.getWidth() / 2, box.getBottom(), box.getWidth() / 2, 20);
    prevButton.setVisible (false);
    nextButton.setVisible (false);
    scanButton.setVisible (false);

    const auto x = box.getRight() + 4;
    table->setBounds (x, 4, getWidth() - x - 4, getHeight() - 8);
    table->setVisible (true);
}

juce::Rectangle<int> AudioSearchUI::noticeBounds() const
{
    const auto box = searchBox.getBounds();
    // Beside a visible table the text goes under the scan button. Otherwise it goes under the
    // search box, 40 pixels wider on each side: a box from 300 to 500 gives 260 to 540.
    if (table->isVisible())
        return { box.getX(), scanButton.getBottom() + 6, box.getWidth(), 48 };
    return { box.getX() - 40, box.getBottom() + 8, box.getWidth() + 80, 20 };
}

void AudioSearchUI::paint (juce::Graphics& g)
{
    DynamicControl::paint (g);

    if (notice.isNotEmpty())
    {
        g.setColour (findColour (StyleSheet::textColourId));
        g.setFont (13.0f);
        g.drawFittedText (notice, noticeBounds(), juce::Justification::centredTop, 3);
    }

    // The outline frames the side column, which exists only in the layout with rows.
    if (marketOnly || table->getNumRows() == 0)
        return;

    const auto box = searchBox.getBounds();
    g.setColour (findColour (StyleSheet::strongPanelColourId));
    g.drawRoundedRectangle ((float) box.getX() - 4.0f, 4.0f, (float) box.getWidth() + 8.0f, (float) getHeight() - 8.0f, 6.0f, 1.2f);
}

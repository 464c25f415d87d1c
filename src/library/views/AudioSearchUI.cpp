#include "AudioSearchUI.h"

#include "library/LibraryManager.h"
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

    results = library->getSearchResults();

    table = std::make_unique<ValueTreeTable> (results);
    addAndMakeVisible (*table);
    for (auto* key : { "id", "download_link", "preview_link" })
        table->makeColumnInvisible (key);
    table->setColumnNames ({ "title", "artist", "source", "price", "tags", "length", "key", "bpm", "type", "pack" });

    addAndMakeVisible (searchBox);
    searchBox.setEditable (true, false, false);
    searchBox.addListener (this);

    getConstrainer().setSizeLimits (400, 120, 2000, 1000);
    expandedWidth = 500;

    library->addChangeListener (this);
    table->addChangeListener (this);
    results.addListener (this);
    addMouseListener (this, true);
}

AudioSearchUI::~AudioSearchUI()
{
    removeMouseListener (this);
    results.removeListener (this);
    table->removeChangeListener (this);
    library->removeChangeListener (this);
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
    return library->getServiceClient().isBusy();
}

void AudioSearchUI::clearResults()
{
    results.removeAllChildren (nullptr);
    results.removeAllProperties (nullptr);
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
    lastSearch = text;

    SearchParameters parameters;
    parameters.searchText = text.trim();

    library->searchOnline (parameters);
    library->searchAudio (parameters);
    resized();
}

void AudioSearchUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != table.get())
        return;

    auto item = table->getFocusedItem();
    if (item.getNumChildren() > 0)
        item = item.getChild (0);

    const auto path = item["path"].toString();
    if (! juce::File::isAbsolutePath (path) && juce::URL::isProbablyAWebsiteURL (path))
        library->downloadFile (juce::URL (path));
}

void AudioSearchUI::buttonClicked (juce::Button* b)
{
    if (b == &scanButton)
        library->selectLibraryPaths();
    else if (b == &nextButton || b == &prevButton)
        clearResults();

    resized();
}

void AudioSearchUI::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    resized();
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

void AudioSearchUI::paint (juce::Graphics& g)
{
    DynamicControl::paint (g);

    if (marketOnly || table->getNumRows() == 0)
        return;

    const auto box = searchBox.getBounds();
    g.setColour (findColour (StyleSheet::strongPanelColourId));
    g.drawRoundedRectangle ((float) box.getX() - 4.0f, 4.0f, (float) box.getWidth() + 8.0f, (float) getHeight() - 8.0f, 6.0f, 1.2f);
}

/*
 * Turns a reply from the news service into a column of cards. The constructor starts the request,
 * and the client's change message leads changeListenerCallback to pick the matching reply, build a
 * card for each entry and have resized place them. Card heights follow from the list's width. Each
 * card draws from its entry, and its button leads to runAction.
 */
#include "NewsList.h"

#include "online/ServiceEndpoint.h"
#include "online/WebBrowser.h"
#include "library/LibraryManager.h"
#include "ui/style/StyleSheet.h"

NewsList::NewsList()
{
    // Listens before the request starts, so its reply cannot be missed.
    client.addChangeListener (this);
    // Kept without the "OS" parameter, because replies are matched on addresses stripped of their
    // parameters.
    newsAddress = ServiceEndpoint::forPath ("marketing/get_news/");
    client.makeAPICall (newsAddress.withParameter ("OS", "OSX"), false);
}

NewsList::~NewsList()
{
    // Notifications stop before the cards go, so no callback meets a half-destroyed list.
    client.removeChangeListener (this);
    removeAllChildren();
    for (int i = cards.size(); --i >= 0;)
        cards.remove (i);
}

void NewsList::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto replies = client.getResponsesToConsume();
    const auto wanted = newsAddress.toString (false);

    for (const auto& reply : replies)
    {
        if (reply.url.toString (false) != wanted || reply.failed())
            continue;

        // A reply already on show leaves its cards in place instead of rebuilding them.
        if (reply.serial == shownSerial)
            return;
        shownSerial = reply.serial;

        // Cards leave the component before the array that owns them deletes them.
        removeAllChildren();
        cards.clear();

        for (auto entry : reply.tree)
            addAndMakeVisible (cards.add (new NewsItem (entry)));

        // The list's own size has not changed, so nothing else would place the new cards.
        resized();
        repaint();
        return;
    }
}

void NewsList::resized()
{
    if (cards.isEmpty())
        return;

    // At a width of 500 the step is 200: cards start at 2, 202 and 402, each 198 high, and three
    // of them need a height of 604.
    const auto step = getWidth() / 2.5;
    for (int i = 0; i < cards.size(); ++i)
        cards[i]->setBounds (2, (int) (2 + i * step), getWidth() - 14, (int) (step - 2));

    const auto needed = cards.getLast()->getBottom() + 4;
    // Calls resized again, but the width is unchanged, so the second pass finds enough height and
    // stops.
    if (getHeight() < needed)
        setSize (getWidth(), needed);
}

void NewsList::paint (juce::Graphics& g)
{
    refreshColors();
    g.fillAll (findColour (StyleSheet::backgroundColourId));
}

//==============================================================================
NewsList::NewsItem::NewsItem (juce::ValueTree e) : entry (std::move (e))
{
    addAndMakeVisible (image);

    // Pictures come from the service: only web addresses are fetched, never local paths.
    if (const auto address = entry["news_image"].toString(); juce::URL::isProbablyAWebsiteURL (address))
        image.setImageURL (address);

    actionButton.addListener (this);
    addChildComponent (actionButton);
}

NewsList::NewsItem::~NewsItem()
{
    actionButton.removeListener (this);
}

void NewsList::NewsItem::resized()
{
    image.setBounds (8, 8, getHeight() - 16, getHeight() - 16);
    actionButton.setBounds (getWidth() - 110, getHeight() - 30, 100, 25);
}

void NewsList::NewsItem::paint (juce::Graphics& g)
{
    refreshColors();
    const auto w = getWidth(), h = getHeight();
    const auto c = findColour (StyleSheet::panelColourId);

    g.setColour (c);
    g.fillRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (w - 2, 0), (float) juce::jmax (h - 2, 0), 4.0f);

    const auto light = c.withMultipliedBrightness (1.35f);
    const auto dark = c.withMultipliedBrightness (0.75f).withRotatedHue ((float) w / 15000.0f);

    // The two outlines use the same shades in opposite order, which gives the card a bevelled
    // edge.
    g.setGradientFill (juce::ColourGradient (light, 0.2f * (float) w, 0.2f * (float) h, dark, 0.9f * (float) w, 0.9f * (float) h, true));
    g.drawRoundedRectangle (1.5f, 1.5f, (float) juce::jmax (w - 3, 0), (float) juce::jmax (h - 3, 0), 4.0f, 1.5f);
    g.setGradientFill (juce::ColourGradient (dark, 0.2f * (float) w, 0.2f * (float) h, light, 0.9f * (float) w, 0.9f * (float) h, true));
    g.drawRoundedRectangle (0.75f, 0.75f, juce::jmax ((float) w - 1.5f, 0.0f), juce::jmax ((float) h - 1.5f, 0.0f), 4.0f, 1.5f);

    // In a card 198 high the picture ends at 190 and the text starts at 206. The body runs from 70
    // to 164, clear of the button at 168.
    const auto textX = h + 8;
    const auto textW = w - textX - 16;
    g.setColour (findColour (StyleSheet::textColourId));
    g.setFont (15.0f);
    g.drawText (entry["headline"].toString(), textX, 4, textW, h / 3 - 4, juce::Justification::centredLeft, true);
    g.setFont (12.5f);
    g.drawFittedText (entry["body"].toString(), textX, h / 3 + 4, textW, 2 * h / 3 - 8 - 30, juce::Justification::topLeft, 5);

    const auto action = entry["action"].toString();
    if (action.isNotEmpty())
        actionButton.setButtonText (action);
    actionButton.setVisible (action.isNotEmpty());
}

void NewsList::NewsItem::buttonClicked (juce::Button*)
{
    runAction();
}

void NewsList::NewsItem::runAction()
{
    const auto address = entry["action_url"].toString();
    if (address.isEmpty())
        return;

    // The end of the whole address decides between download and browser.
    if (address.endsWith (".zip"))
        sharedData->getLibrary().downloadFile (juce::URL (address));
    else
        WebBrowser::open (juce::URL (address));
}

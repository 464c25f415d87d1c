#pragma once

#include "online/API_Adaptor.h"

#include "framework/MySharedData.h"
#include "online/views/ImageBox.h"
#include "ui/style/ColorShiftingComponent.h"

/** The NEWS page of the account window: the service's news, fetched once when the page is
    built, as a column of cards with a picture, a headline, a body of up to five lines and an
    optional action button. An action that names a ".zip" archive downloads it into the
    library, which installs it; any other action opens its page in the web browser.

    The list grows to hold its cards (never shrinks) so that a scrolling parent can show them.
    Message thread only; the request runs on the list's own client. Owns its cards. */
class NewsList : public ColorShiftingComponent,
                 private juce::ChangeListener
{
public:
    NewsList();
    ~NewsList() override;

    /** One news card over one entry of the news reply (shared, not copied). */
    class NewsItem : public ColorShiftingComponent,
                     private juce::Button::Listener
    {
    public:
        explicit NewsItem (juce::ValueTree entry);
        ~NewsItem() override;

        const juce::ValueTree& getEntry() const noexcept    { return entry; }
        juce::TextButton& getActionButton() noexcept        { return actionButton; }
        ImageBox& getImage() noexcept                       { return image; }

        /** What the action button does (also called by its click). */
        void runAction();

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        void buttonClicked (juce::Button*) override;

        juce::ValueTree entry;
        ImageBox image;
        juce::TextButton actionButton;
        juce::SharedResourcePointer<MySharedData> sharedData;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewsItem)
    };

    int getNumCards() const noexcept                 { return cards.size(); }
    NewsItem* getCard (int index) const noexcept     { return cards[index]; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    API_Adaptor client;
    juce::OwnedArray<NewsItem> cards;
    juce::URL newsAddress;
    int shownSerial = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewsList)
};

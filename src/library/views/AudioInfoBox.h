#pragma once

#include "framework/MySharedData.h"
#include "online/API_Adaptor.h"
#include "online/views/ImageBox.h"

/** A card for one marketplace audio clip or audio pack: the first child of the container it
    is given. A clip ("audio_file") shows its title, artist, description and facts with "Buy
    Clip", "Get Clip" or "Owned"; its details and its pack's are asked for on the card's own
    client. A pack ("pack_name") shows its name, artwork and facts with "Buy Pack" or "Get
    Pack" and "View Pack". Buying needs enough credit on the signed-in account.

    All children are placed while painting. Message thread only; owns its client and views. */
class AudioInfoBox : public juce::Component,
                     private juce::Button::Listener,
                     private juce::ValueTree::Listener,
                     private juce::ChangeListener
{
public:
    explicit AudioInfoBox (juce::ValueTree container);
    ~AudioInfoBox() override;

    /** A fact as a row shows it: prices as "Free" or "$1.50", lengths as "1:02:03" or "01:15". */
    static juce::String formatFact (const juce::String& key, const juce::String& value);

    juce::ValueTree getClip() const noexcept            { return clip; }
    juce::ValueTree getPack() const noexcept            { return pack; }
    juce::TextButton& getClipButton() noexcept          { return clipButton; }
    juce::TextButton& getPackButton() noexcept          { return packButton; }
    juce::TextButton& getViewPackButton() noexcept      { return viewPackButton; }

    /** The signed-in account's credit, or nothing when the account has no balance. */
    std::optional<float> getBalance() const;

    void paint (juce::Graphics&) override;
    void resized() override {}

private:
    void buttonClicked (juce::Button*) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    float paintFacts (juce::Graphics&, const juce::ValueTree& item, const char* const* keys, int numKeys, float y);

    juce::ValueTree item, pack, clip;
    ImageBox thumbnail, artwork;
    juce::TextButton clipButton { "Buy Clip" }, packButton { "Buy Pack" };
    API_Adaptor client;
    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::TextButton viewPackButton { "View Pack" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioInfoBox)
};

#pragma once

#include "online/API_Adaptor.h"
#include "WebLink.h"

#include "ui/style/ColorShiftingComponent.h"

#include <memory>

/** A card advertising one of the maker's offers over a view's content: the offer's picture
    filling the card, its headline on a dark strip along the bottom, "Download" and "Read More"
    links when the offer has web addresses for them, and "Close".

    The card asks the service for the offer once, when it is built (a synchronous request on
    the message thread, up to the endpoint's time-out), and starts the picture's download
    then. Only when the picture is already on disk does it set itself up, and then it shows
    itself with a chance of one in twenty; otherwise it stays hidden and empty, and a later
    card finds the picture.

    Its creator adds it to a parent, over which it spreads. The card deletes itself on "Close"
    (or at shutdown when still alive); a parent that goes first should delete it through a
    SafePointer. Message thread only; owns its service client. */
class AdBox : public ColorShiftingComponent,
              public juce::ChangeListener,
              public juce::Button::Listener,
              public juce::DeletedAtShutdown
{
public:
    /** Fetches the offer and shows it with the system random generator's 5 % chance. */
    AdBox();

    /** The same with the chance drawn by the caller: the card shows when `draw` (0 to 1) is
        above 0.95 and the offer's picture is on disk. */
    explicit AdBox (float draw);
    ~AdBox() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentSizeChanged() override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    juce::TextButton& getCloseButton() noexcept              { return closeButton; }
    juce::HyperlinkButton* getDownloadLink() const noexcept  { return downloadLink.get(); }
    juce::HyperlinkButton* getReadMoreLink() const noexcept  { return readMoreLink.get(); }
    const juce::Image& getPicture() const noexcept           { return picture; }
    const juce::String& getHeadline() const noexcept         { return headline; }
    API_Adaptor& getServiceClient() noexcept                 { return client; }

    /** How long the card takes to fade out after "Close". */
    static constexpr int fadeMilliseconds = 2500;

    /** The strip under the headline and buttons darkens the picture that much; its text is
        made to read on the lightest ground that leaves (a white picture). */
    static constexpr float stripDarkness = 0.8f;
    static constexpr juce::uint32 stripGroundARGB = 0xff333333;   // white under the strip
    static inline const juce::Colour stripGround { stripGroundARGB };

private:
    std::unique_ptr<WebLink> makeLink (const juce::String& text, const juce::String& address);

    juce::TextButton closeButton { "Close" };
    juce::ComponentAnimator animator;
    std::unique_ptr<WebLink> downloadLink, readMoreLink;
    juce::Image picture;
    juce::String headline;
    API_Adaptor client;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdBox)
};

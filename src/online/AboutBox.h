#pragma once

#include "WebLink.h"

#include "ui/style/ColorShiftingComponent.h"

#include <memory>

/** A small window of its own on the desktop (400 x 250, centred, always on top, with a drop
    shadow): the product's logo faded into the background at the left, its version, a copyright
    line that ends in the current year, the credits, a link to the maker's web site and "Close",
    all whole inside the box.

    The box owns itself: it deletes itself on "Close", or at shutdown when still open. Whoever
    opens it keeps no pointer, or a SafePointer. Message thread only. */
class AboutBox : public ColorShiftingComponent,
                 public juce::ChangeListener,
                 public juce::Button::Listener,
                 public juce::DeletedAtShutdown
{
public:
    /** Builds the box and puts it on the desktop. */
    AboutBox();
    ~AboutBox() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    juce::TextButton& getCloseButton() noexcept     { return closeButton; }
    juce::HyperlinkButton& getLink() noexcept       { return *link; }

    /** The copyright line as painted in `year`. */
    static juce::String copyrightFor (int year);

    static constexpr const char* versionText = "9.0.9";
    static constexpr const char* creditsText = "Sound, code and pictures: the Harrowmint Software team";
    static constexpr int boxWidth = 400, boxHeight = 250;

    /** The painted lines keep this far from the sides; the link's text, which its button pads
        on either side, ends where they do. */
    static constexpr int textInset = 20, linkPadding = 3;

private:
    juce::TextButton closeButton { "Close" };
    std::unique_ptr<WebLink> link;
    std::unique_ptr<juce::Drawable> logo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutBox)
};

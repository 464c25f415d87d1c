/*
 * Builds an offer card in one pass through the constructor: it asks for the offer, leaves early
 * when the picture is not on disk, then loads the picture, makes the links and lets the draw
 * decide whether to show. An early exit leaves the picture invalid and the links null, so the
 * other methods check for both. Close deletes the card, which must therefore be created with new.
 */
#include "AdBox.h"

#include "framework/ImageReader.h"
#include "online/DownloadLocation.h"

#include "BoxBackdrop.h"
#include "ui/style/PanelFrame.h"
#include "ui/style/StyleSheet.h"
#include "ui/style/TextContrast.h"

AdBox::AdBox() : AdBox (juce::Random::getSystemRandom().nextFloat())
{
}

AdBox::AdBox (float draw)
{
    closeButton.addListener (this);
    closeButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    // Its text is made to stand out from the strip it sits on, whatever the picture shows there.
    closeButton.setColour (StyleSheet::backgroundColourId, stripGround);
    addAndMakeVisible (closeButton);
    // The creator has to add the card without making it visible: addAndMakeVisible() would show it
    // whatever the draw.
    setVisible (false);

    const auto offer = client.get_PluginAPI_Ad();
    const juce::URL pictureAddress (offer["image_url"].toString());

    if (! API_Adaptor::check_image_downloaded (pictureAddress))
        return;

    picture = ImageReader::load (DownloadLocation::forAddress (pictureAddress));
    downloadLink = makeLink ("Download", offer["download_link"].toString());
    readMoreLink = makeLink ("Read More", offer["view_link"].toString());

    if (offer.hasProperty ("headline"))
        headline = offer["headline"].toString();

    // A draw of 0.96 shows the card, exactly 0.95 does not; a card that stays hidden here still
    // has its picture and links.
    if (draw > 0.95f)
        setVisible (true);

    setAlwaysOnTop (true);
    setRepaintsOnMouseActivity (true);
    toFront (true);
}

AdBox::~AdBox()
{
    animator.cancelAllAnimations (false);
    closeButton.removeListener (this);
    for (auto* link : { downloadLink.get(), readMoreLink.get() })
        if (link != nullptr)
            link->removeListener (this);
}

std::unique_ptr<WebLink> AdBox::makeLink (const juce::String& text, const juce::String& address)
{
    // An address that does not look like a website's gives no link at all, and resized() then
    // leaves no gap for it.
    if (! juce::URL::isProbablyAWebsiteURL (address))
        return {};

    auto link = std::make_unique<WebLink> (text, juce::URL (address));
    addAndMakeVisible (*link);
    link->setFont (juce::Font (15.0f, juce::Font::bold), true, juce::Justification::centred);
    link->setColour (juce::HyperlinkButton::textColourId,
                     TextContrast::readableOn (findColour (juce::HyperlinkButton::textColourId), stripGround, StyleSheet::buttonTextContrast));
    link->addListener (this);
    return link;
}

void AdBox::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

void AdBox::resized()
{
    closeButton.setBounds (getWidth() - 100, getHeight() - 30, 60, 25);

    // Places the links leftwards from Close: in a card 400 wide, Close is at 300, Download at 200
    // and Read More at 100, or at 200 when there is no Download.
    auto x = closeButton.getX();
    if (downloadLink != nullptr)
    {
        x -= 100;
        downloadLink->setBounds (x, getHeight() - 30, 100, 25);
    }

    if (readMoreLink != nullptr)
        readMoreLink->setBounds (x - 100, getHeight() - 30, 100, 25);

    repaint();
}

void AdBox::paint (juce::Graphics& g)
{
    refreshColors();
    BoxBackdrop::paint (g, *this);

    if (! picture.isValid())
        return;

    g.drawImageWithin (picture, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::centred);

    // Under black at 0.8 a white pixel keeps a fifth of its brightness, 255 * 0.2 = 51 or 0x33:
    // the stripGround that the text colours are chosen against.
    g.setColour (juce::Colours::black.withAlpha (stripDarkness));
    g.fillRect (2, getHeight() - 32, getWidth() - 4, 30);

    if (headline.isNotEmpty())
    {
        g.setColour (TextContrast::readableOn (findColour (StyleSheet::accentColourId), stripGround, StyleSheet::buttonTextContrast));
        g.drawFittedText (headline, 8, getHeight() - 29, getWidth() / 2, 25, juce::Justification::centredLeft, 1, 1.0f);
    }

    // Drawn last, so that neither the picture nor the strip covers the frame.
    paintPanelFrame (g, *this, false);
}

void AdBox::buttonClicked (juce::Button* b)
{
    // Clicks on the links arrive here too, since makeLink() adds the card as their listener.
    if (b != &closeButton)
        return;

    // The fade runs on a snapshot proxy owned by this card's own animator, which goes with the
    // card: the card is gone at once. A proxy needs the display the card shows on, so a card
    // that shows nowhere starts none.
    if (isShowing())
        animator.animateComponent (this, getBounds(), 0.0f, fadeMilliseconds, true, 1.0, 1.0);
    // Has to stay the last statement, as the members are gone after it.
    delete this;
}

/*
 * Builds, lays out and paints a fixed-size window that lives until its "Close" button is clicked
 * or the program shuts down. resized() places the link and the button while paint() draws the logo
 * and text lines, and both measure from `textInset` so that the right edges agree. The constructor
 * makes the link before it sets the size, because sizing calls resized(), which uses the link.
 * buttonClicked() may destroy the object, so nothing may touch the box after it.
 */
#include "AboutBox.h"

#include "ui/style/LumenaraLogo.h"
#include "BoxBackdrop.h"
#include "ui/style/StyleSheet.h"

AboutBox::AboutBox()
{
    addAndMakeVisible (closeButton);
    closeButton.addListener (this);
    closeButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);

    link = std::make_unique<WebLink> ("Harrowmint Software", WebBrowser::makerSite());
    addAndMakeVisible (*link);
    link->setFont (juce::Font (15.0f, juce::Font::bold), true, juce::Justification::centred);
    link->addListener (this);

    logo = LumenaraLogo::create();

    addToDesktop (juce::ComponentPeer::windowHasDropShadow);
    setVisible (true);
    centreWithSize (boxWidth, boxHeight);
    setAlwaysOnTop (true);
    setRepaintsOnMouseActivity (true);
    // False brings the box forward without taking the keyboard focus.
    toFront (false);
}

AboutBox::~AboutBox()
{
    closeButton.removeListener (this);
    link->removeListener (this);
}

juce::String AboutBox::copyrightFor (int year)
{
    return juce::String (juce::CharPointer_UTF8 ("Copyright \xc2\xa9 Harrowmint Software ")) + juce::String (year);
}

void AboutBox::resized()
{
    // The link as wide as its text, which ends where the lines painted below it end.
    link->setBounds (0, 110, 0, 20);
    link->changeWidthToFitText();
    // At a width of 400 the button ends at 383; less its padding of 3, the text ends at 380, as
    // the painted lines do.
    link->setTopRightPosition (getWidth() - textInset + linkPadding, 110);
    closeButton.setBounds (getWidth() - 70, getHeight() - 30, 60, 25);
    repaint();
}

void AboutBox::paint (juce::Graphics& g)
{
    refreshColors();
    const auto h = (float) getHeight();
    const auto t = 2 * getHeight() / 3;
    BoxBackdrop::paint (g, *this);

    // The mark whole in a square at the left, so the product's name at its foot shows in full,
    // below the credits and clear of the edges.
    if (logo != nullptr)
        logo->drawWithin (g, { 6.0f, 4.0f, h - 16.0f, h - 16.0f }, juce::RectanglePlacement::stretchToFit, 0.3f);

    const auto text = findColour (StyleSheet::textColourId);
    const auto right = juce::Justification::centredRight;
    g.setColour (text);
    g.setFont (juce::Font (11.0f));
    const auto textWidth = getWidth() - 2 * textInset;
    g.drawText (juce::String ("v") + versionText, textInset, 40, textWidth, 12, right, true);

    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText (copyrightFor (juce::Time::getCurrentTime().getYear()), textInset, t - 35, textWidth, 15, right, false);

    g.setColour (juce::Colours::goldenrod);
    g.drawFittedText (creditsText, textInset, t + 5, textWidth, 15, right, 3);
}

void AboutBox::buttonClicked (juce::Button* b)
{
    // Clicks on the link arrive here too and must not close the box.
    if (b == &closeButton)
        delete this;
}

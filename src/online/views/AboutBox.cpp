#include "AboutBox.h"

#include "ui/style/LumenaraLogo.h"
#include "BoxBackdrop.h"
#include "ui/style/StyleSheet.h"

AboutBox::AboutBox()
{
    addAndMakeVisible (closeButton);
    closeButton.addListener (this);
    closeButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);

    // Made before centreWithSize() below, whose resized() uses the link without a null check.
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
    // The link runs past the right edge on purpose: its text sits centred a little right.
    link->setBounds (getWidth() - 122, 110, 145, 20);
    closeButton.setBounds (getWidth() - 70, getHeight() - 30, 60, 25);
    repaint();
}

void AboutBox::paint (juce::Graphics& g)
{
    refreshColors();
    const auto h = (float) getHeight();
    const auto t = 2 * getHeight() / 3;
    BoxBackdrop::paint (g, *this);

    // The square is larger than the box, whose edges cut it off: at a height of 200 it measures
    // 240 and starts at -40, -20.
    if (logo != nullptr)
        logo->drawWithin (g, { -h / 5.0f, -h / 10.0f, 1.2f * h, 1.2f * h }, juce::RectanglePlacement::stretchToFit, 0.3f);

    const auto text = findColour (StyleSheet::textColourId);
    const auto right = juce::Justification::centredRight;
    g.setColour (text);
    g.setFont (juce::Font (11.0f));
    g.drawText (juce::String ("v") + versionText, 20, 40, getWidth() - 40, 12, right, true);

    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText (copyrightFor (juce::Time::getCurrentTime().getYear()), 20, t - 35, getWidth() - 40, 15, right, false);

    g.setColour (juce::Colours::goldenrod);
    g.drawFittedText (creditsText, 20, t + 5, getWidth() - 40, 15, right, 3);
}

void AboutBox::buttonClicked (juce::Button* b)
{
    // Nothing may touch a member after this.
    if (b == &closeButton)
        delete this;
}

/*
 * Shows the signed-in user's picture, name and balance beside two stacked buttons, or one centred
 * button when nobody is signed in. resized() picks the layout, and paint() places its boxes by the
 * bounds resized() gave the picture and the button. A change in the user data tree, like a logout
 * click, reruns both. The account button's text doubles as state: buttonClicked() reads it to tell
 * logging out from opening the account window.
 */
#include "UserLayoutStrip.h"

#include "ServiceEndpoint.h"
#include "WebBrowser.h"
#include "ui/editor/AP_Layout.h"
#include "ui/style/StyleSheet.h"

UserLayoutStrip::UserLayoutStrip()
{
    addAndMakeVisible (picture);

    accountButton.setButtonText ("Register");
    accountButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    accountButton.addListener (this);
    addAndMakeVisible (accountButton);
    accountButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::teal);
    accountButton.setTooltip ("Log in or out");

    addAndMakeVisible (creditButton);
    creditButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    if (auto* style = StyleSheet::getDefault())
        plusImage.setPath (style->plusIcon.getPath());
    plusImage.setStrokeFill (juce::Colours::greenyellow);
    plusImage.setStrokeThickness (1.0f);
    plusImage.setFill (juce::Colours::greenyellow);
    // The plus fills the normal slot and also the last one, for the toggled-on state, because the
    // button is switched on below.
    creditButton.setImages (&plusImage, nullptr, nullptr, nullptr, &plusImage);
    creditButton.setButtonText ("Add Cash");
    creditButton.setToggleState (true, juce::dontSendNotification);
    creditButton.addListener (this);
    creditButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::green.withAlpha (0.5f));
    creditButton.setTooltip ("Add Credit\nAdd credit to your account");

    // Runs resized() at once, so the "Register" text is replaced here and sharedData must already
    // be usable.
    setSize (300, 200);
    // A ValueTree's listeners belong to the object they were added to, so the tree is kept as a
    // member; it still shares its data with the source.
    userData = sharedData->getUserData();
    userData.addListener (this);
}

UserLayoutStrip::~UserLayoutStrip()
{
    userData.removeListener (this);
}

juce::String UserLayoutStrip::getBalanceText() const
{
    // The cast drops the fraction: 12.99 shows as "$12".
    return "$" + juce::String ((int) sharedData->getUserBalance());
}

void UserLayoutStrip::resized()
{
    const auto w = getWidth(), h = getHeight();

    if (sharedData->is_Logged_In())
    {
        // At 300 by 48 the picture is 40 square, s is 20, and the buttons sit at x 276, from y 4
        // and y 25.
        picture.setVisible (true);
        picture.setBounds (4, 4, h - 8, h - 8);
        accountButton.setButtonText ("X");
        const auto s = (int) ((h - 8) * 0.5);
        accountButton.setBounds (w - 4 - s, 4, s, s);
        creditButton.setBounds (w - 4 - s, h / 2 + 1, accountButton.getWidth(), s);
        creditButton.setVisible (true);
        picture.repaint();
    }
    else
    {
        // Named after the tab the account window opens on, which is "Login" only for an
        // address of an account used here before.
        accountButton.setButtonText (sharedData->getAccountEmail().isNotEmpty() ? "Login" : "Sign Up");
        accountButton.setBounds (juce::Rectangle<int> (100, 20).withCentre (getLocalBounds().getCentre()));
        picture.setVisible (false);
        creditButton.setVisible (false);
    }
}

void UserLayoutStrip::paint (juce::Graphics& g)
{
    refreshColors();
    if (getWidth() < 100 || getHeight() < 30 || ! sharedData->is_Logged_In())
        return;

    const auto box = findColour (StyleSheet::raisedPanelColourId).withMultipliedBrightness (0.55f);
    // At 300 by 48 this is 300 - 8 - 40 - 20 = 232. The labels start at 46 and are about 77 wide,
    // and the value boxes run from about 125 to 274, just short of the button at 276.
    const auto available = (float) (getWidth() - 8 - picture.getWidth() - accountButton.getWidth());
    if (available < 5.0f)
        return;

    const auto left = (float) picture.getRight() + 2.0f;
    const auto half = (float) (getHeight() - 8) * 0.5f;
    const auto labelWidth = available * 0.33f;

    g.setColour (box);
    g.fillRect (left, 4.0f, labelWidth, half - 1.0f);
    g.fillRect (left, half + 5.0f, labelWidth, half - 1.0f);

    const auto text = findColour (StyleSheet::textColourId);
    g.setColour (text.withMultipliedBrightness (0.7f));
    g.setFont (juce::Font (12.0f, juce::Font::italic));
    g.drawText ("user ", (int) left + 4, 8, (int) (labelWidth - 8), (int) (half - 8), juce::Justification::centredLeft, true);
    g.drawText ("balance", (int) left + 4, (int) (half + 9), (int) (labelWidth - 8), (int) (half - 8), juce::Justification::centredLeft, true);

    // Below about 23 pixels of available width the labels stand alone.
    const auto valueWidth = available * 0.66f;
    if (valueWidth < 15.0f)
        return;

    const auto left2 = left + labelWidth + 2.0f;
    g.setColour (box);
    g.fillRect (left2, 4.0f, valueWidth - 4.0f, half - 1.0f);
    g.fillRect (left2, half + 5.0f, valueWidth - 4.0f, half - 1.0f);

    g.setFont (14.0f);
    g.setColour (text.interpolatedWith (juce::Colours::gold, 0.2f));
    g.drawText (sharedData->getUserName(), (int) left2 + 4, 8, (int) (valueWidth - 12), (int) (half - 8), juce::Justification::centredRight, true);

    // A bright seed colour marks a light palette, where the balance is drawn dark instead of
    // tinted with gold.
    const auto lightPalette = juce::LookAndFeel::getDefaultLookAndFeel().findColour (StyleSheet::seedColourId).getBrightness() >= 0.5f;
    g.setColour (lightPalette ? text.withBrightness (0.2f) : text.interpolatedWith (juce::Colours::gold, 0.4f));
    g.drawText (getBalanceText(), (int) left2 + 4, (int) (half + 9), (int) (valueWidth - 12), (int) (half - 8), juce::Justification::centredRight, true);
}

void UserLayoutStrip::buttonClicked (juce::Button* b)
{
    if (b == &accountButton)
    {
        if (accountButton.getButtonText() == "X")
        {
            sharedData->logout();
            // Called directly, so the switch of layout does not depend on the logout changing a
            // property of the tree.
            resized();
            repaint();
        }
        else if (auto* layout = findParentComponentOfClass<AP_Layout>())
        {
            layout->launchAccountUI();
        }
    }
    else if (b == &creditButton)
    {
        WebBrowser::open (ServiceEndpoint::forPath ("customer/view"));
    }
}

void UserLayoutStrip::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    // Which property changed is not looked at. After a logout the picture keeps its last user but
    // is hidden by resized(), which is called by hand because the size has not changed.
    if (sharedData->is_Logged_In())
        picture.setUserToDisplay (sharedData->getUserId());
    resized();
    repaint();
}

/*
 * Shows the account state in a narrow strip: picture, name, balance, add-credit and sign-out when
 * logged in, otherwise a single centred button. The layout in resized follows the login state as
 * well as the size, so it is also called directly after a logout and whenever a property of the
 * user data changes. paint fills the gap between the picture and the credit button, which it
 * measures from the bounds resized gave them. The account button's text doubles as its state, and
 * buttonClicked reads it to choose between signing out and opening the account window.
 */
#include "UserLayoutStrip.h"

#include "online/ServiceEndpoint.h"
#include "online/WebBrowser.h"
#include "ui/style/EditorShell.h"
#include "ui/style/StyleSheet.h"
#include "ui/style/TextContrast.h"

UserLayoutStrip::UserLayoutStrip()
{
    addAndMakeVisible (picture);

    // A placeholder: the setSize call below runs resized, which sets the text that fits the login
    // state.
    accountButton.setButtonText ("Register");
    accountButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    accountButton.addListener (this);
    addAndMakeVisible (accountButton);
    accountButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::teal);
    accountButton.setTooltip ("Log in or out");

    addAndMakeVisible (creditButton);
    creditButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    // Without a default style the path stays empty, and the button simply has no plus sign.
    if (auto* style = StyleSheet::getDefault())
        plusImage.setPath (style->plusIcon.getPath());
    plusImage.setStrokeFill (juce::Colours::greenyellow);
    plusImage.setStrokeThickness (1.0f);
    plusImage.setFill (juce::Colours::greenyellow);
    // The same drawable serves the normal and the toggled-on state, since the button is switched
    // on just below and stays drawn with its "on" colour. Its fill and stroke are set beforehand
    // because setImages takes copies.
    creditButton.setImages (&plusImage, nullptr, nullptr, nullptr, &plusImage);
    creditButton.setButtonText ("Add Cash");
    creditButton.setToggleState (true, juce::dontSendNotification);
    creditButton.addListener (this);
    creditButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::green.withAlpha (0.5f));
    creditButton.setTooltip ("Add Credit\nAdd credit to your account");

    setSize (300, 200);
    // Held as a member because the listener is attached to this ValueTree object and has to be
    // removed from the same one.
    userData = sharedData->getUserData();
    userData.addListener (this);
}

UserLayoutStrip::~UserLayoutStrip()
{
    userData.removeListener (this);
}

juce::String UserLayoutStrip::getBalanceText() const
{
    // The cast drops the cents instead of rounding: 12.99 shows as "$12".
    return "$" + juce::String ((int) sharedData->getUserBalance());
}

void UserLayoutStrip::resized()
{
    const auto w = getWidth(), h = getHeight();

    if (sharedData->is_Logged_In())
    {
        // One row, the buttons as tall as the picture: a sign-out "X" big enough to read and to
        // hit, the add-credit button beside it.
        const auto s = juce::jmax (0, h - 8);
        // In a 300 x 40 strip s is 32: the picture covers x = 4 to 36, the sign-out button starts
        // at 264 and the credit button at 230.
        picture.setVisible (true);
        picture.setBounds (4, 4, s, s);
        // buttonClicked compares with exactly this text to recognise a sign-out, so both places
        // must change together.
        accountButton.setButtonText ("X");
        accountButton.setBounds (w - 4 - s, 4, s, s);
        creditButton.setBounds (accountButton.getX() - 2 - s, 4, s, s);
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

juce::Rectangle<int> UserLayoutStrip::getNameBox() const
{
    const auto text = textArea();
    // Three fifths for the name, rounded down, and the rest for the balance after a 2 pixel gap. A
    // 186 pixel text area gives a name box of 111 and a balance box of 73.
    return text.withWidth (text.getWidth() * 3 / 5);
}

juce::Rectangle<int> UserLayoutStrip::getBalanceBox() const
{
    const auto text = textArea();
    return text.withLeft (getNameBox().getRight() + 2);
}

juce::Rectangle<int> UserLayoutStrip::textArea() const
{
    // Depends on the logged-in layout having been applied, as it reads the children's bounds. The
    // limits at 0 keep a strip that is too small from giving negative sizes.
    return { picture.getRight() + 4, 4, juce::jmax (0, creditButton.getX() - 4 - (picture.getRight() + 4)), juce::jmax (0, getHeight() - 8) };
}

void UserLayoutStrip::paint (juce::Graphics& g)
{
    refreshColors();
    if (getWidth() < 100 || getHeight() < 20 || ! sharedData->is_Logged_In())
        return;

    const auto nameBox = getNameBox(), balanceBox = getBalanceBox();
    if (nameBox.getWidth() < 15)
        return;

    // Made fully opaque, so the colour the texts are checked against is the one really behind
    // them.
    const auto box = findColour (StyleSheet::raisedPanelColourId).withMultipliedBrightness (0.55f).withAlpha (1.0f);
    g.setColour (box);
    g.fillRect (nameBox);
    g.fillRect (balanceBox);

    // As large as the row allows, up to the size of the editor's other labels.
    const auto text = findColour (StyleSheet::textColourId);
    // Six pixels less than the box height, kept between 10 and 15: a box 18 high gets 12, one 32
    // high stops at 15.
    g.setFont (juce::Font (juce::jlimit (10.0f, 15.0f, (float) nameBox.getHeight() - 6.0f)));

    g.setColour (TextContrast::readableOn (text.interpolatedWith (juce::Colours::gold, 0.2f), box, 4.5f));
    g.drawText (sharedData->getUserName(), nameBox.reduced (4, 0), juce::Justification::centredLeft, true);

    // A bright seed colour in the default look and feel counts as a light palette, where the
    // balance starts from a darkened text colour; otherwise it is tinted with gold. readableOn
    // then adjusts either one against the box.
    const auto lightPalette = juce::LookAndFeel::getDefaultLookAndFeel().findColour (StyleSheet::seedColourId).getBrightness() >= 0.5f;
    g.setColour (TextContrast::readableOn (lightPalette ? text.withBrightness (0.2f) : text.interpolatedWith (juce::Colours::gold, 0.4f), box, 4.5f));
    g.drawText (getBalanceText(), balanceBox.reduced (4, 0), juce::Justification::centredRight, true);
}

void UserLayoutStrip::buttonClicked (juce::Button* b)
{
    if (b == &accountButton)
    {
        if (accountButton.getButtonText() == "X")
        {
            sharedData->logout();
            // Logging out does not change the strip's size, so JUCE would not call resized by
            // itself and the old row would remain.
            resized();
            repaint();
        }
        else if (auto* layout = findParentComponentOfClass<EditorShell>())
        {
            // Reached only when the strip sits inside an EditorShell; anywhere else the click does
            // nothing.
            layout->launchAccountUI();
        }
    }
    else if (b == &creditButton)
    {
        WebBrowser::open (ServiceEndpoint::forPath ("customer/view"));
    }
}

// Runs for any property change in the user data, not just a login. That costs no extra requests,
// because setUserToDisplay returns early for a user it already shows; the layout is redone each
// time since the change may have switched the login state.
void UserLayoutStrip::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    if (sharedData->is_Logged_In())
        picture.setUserToDisplay (sharedData->getUserId());
    resized();
    repaint();
}

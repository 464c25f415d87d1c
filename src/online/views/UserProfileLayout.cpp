/*
 * Keeps the account page in step with the shared user data in both directions. The constructor
 * attaches to that data and to the client, then asks for the account's details. A matching reply
 * goes through changeListenerCallback into the shared data, whose property changes bring
 * refreshUI, which writes the sign-in state into the children and lays them out. The other way, an
 * edited field is stored, saved and sent when it loses the focus. Property changes call back
 * synchronously, so a method that writes to the user data can have the page refreshed before its
 * next statement.
 */
#include "UserProfileLayout.h"

#include "KnownAccountText.h"

#include "framework/VarInt.h"
#include "ui/style/StyleSheet.h"

UserProfileLayout::UserProfileLayout()
{
    userData = sharedData->getUserData();
    userData.addListener (this);

    const auto name = userData["name"].toString();
    const auto headline = userData["headline"].toString();
    const auto url = userData["url"].toString();

    signOutButton.setButtonText ("Login");
    addAndMakeVisible (signOutButton);
    signOutButton.addListener (this);
    signOutButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);

    addAndMakeVisible (imageBox);
    imageBox.readProfileImage();
    imageBox.setUserToDisplay (sharedData->getUserId());

    const std::pair<juce::TextEditor*, std::pair<const char*, juce::String>> editors[] {
        { &nameEditor, { "Your Name", name } },
        { &headlineEditor, { "Your headline!", headline } },
        { &urlEditor, { "Your Website!", url } }
    };

    for (auto& [editor, hintAndText] : editors)
    {
        addAndMakeVisible (*editor);
        editor->setTextToShowWhenEmpty (hintAndText.first, findColour (StyleSheet::textColourId).withAlpha (0.5f));
        KnownAccountText::show (*editor, hintAndText.second);
        editor->addListener (this);
    }

    // The page has no room for the headline and web-site rows; they are kept filled and
    // listened to for the card views, which show them.
    headlineEditor.setVisible (false);
    urlEditor.setVisible (false);

    setRepaintsOnMouseActivity (true);
    // Listening starts before the request, so that the reply's change message finds this page
    // registered.
    client.addChangeListener (this);
    client.getUserInfo (sharedData->getUserId(), false);
    refreshUI();
}

UserProfileLayout::~UserProfileLayout()
{
    client.removeChangeListener (this);
    userData.removeListener (this);
}

void UserProfileLayout::refreshUI()
{
    // A property change made during a refresh would call back into this method. The flag ends that
    // nested call at once, and the scoped setter restores it on leaving.
    if (refreshing)
        return;
    const juce::ScopedValueSetter<bool> busy (refreshing, true);

    if (sharedData->is_Logged_In())
    {
        nameEditor.setEnabled (true);
        KnownAccountText::show (nameEditor, sharedData->getUserName());
        imageBox.setUserToDisplay (sharedData->getUserId());
        signOutButton.setButtonText ("Logout");
    }
    else
    {
        KnownAccountText::show (nameEditor, {});
        nameEditor.setEnabled (false);
        signOutButton.setButtonText ("Login");
        imageBox.setUserToDisplay (-1);
    }

    resized();
    repaint();
}

void UserProfileLayout::resized()
{
    // setSize calls resized again before it returns, now at the minimum height, and that inner
    // call does the layout. Laying out here as well would only repeat it.
    if (getHeight() < minimumHeight)
    {
        setSize (getWidth(), minimumHeight);
        return;
    }

    const auto signedIn = sharedData->is_Logged_In();
    imageBox.setVisible (signedIn);
    nameEditor.setVisible (signedIn);
    signOutButton.setVisible (signedIn);

    if (! signedIn)
        return;

    // At a width of 400 the picture is 100 square at (10, 20) and x0 is 120. The name editor then
    // starts at 220 and is 160 wide, and the sign-out button starts at 266, is 123 wide and ends
    // level with the picture's bottom, at 120.
    const auto w = getWidth();
    const auto s = (int) (w * 0.25);
    imageBox.setBounds (10, 20, s, s);

    const auto x0 = imageBox.getRight() + 10;
    nameEditor.setBounds (x0 + 100, imageBox.getY() + 2, w - x0 - 120, 16);
    signOutButton.setBounds (2 * w / 3, imageBox.getBottom() - 20, (int) (w / 3.0 - 10), 20);
}

void UserProfileLayout::paint (juce::Graphics& g)
{
    refreshColors();
    if (! sharedData->is_Logged_In())
        return;

    // These positions repeat those of resized and must change with them: the label ends at x0 +
    // 100, where the name editor starts, and the 20 high band leaves 2 pixels above and below the
    // 16 high editor.
    const auto w = getWidth();
    const auto x0 = imageBox.getRight() + 10;
    const auto y0 = imageBox.getY();

    g.setColour (findColour (StyleSheet::raisedPanelColourId).withRotatedHue (0.1f).withMultipliedBrightness (0.8f));
    g.fillRect (x0, y0, w - x0 - 10, 20);

    g.setColour (findColour (StyleSheet::textColourId));
    g.setFont (14.0f);
    g.drawText ("Username", x0 + 10, y0, 90, 20, juce::Justification::centredLeft, true);
}

void UserProfileLayout::buttonClicked (juce::Button* b)
{
    if (b != &signOutButton || ! sharedData->is_Logged_In())
        return;

    sharedData->logout();
    sendChangeMessage();
}

void UserProfileLayout::textEditorFocusLost (juce::TextEditor& editor)
{
    // The focus also goes when the picture's chooser opens: what was not edited is not sent.
    if (! sharedData->is_Logged_In() || ! KnownAccountText::isEdited (editor))
        return;

    // The text is copied before anything is stored, because storing triggers refreshUI, which
    // writes to the name editor. The service's message therefore carries what was typed, whatever
    // the editor shows by then.
    juce::ValueTree info ("userInfo");
    const auto text = editor.getText();
    KnownAccountText::markSent (editor);

    const auto store = [&] (const char* userKey, const char* infoKey)
    {
        userData.setProperty (userKey, text, nullptr);
        info.setProperty (infoKey, text, nullptr);
    };

    if (&editor == &nameEditor)          store ("user_name", "name");
    else if (&editor == &headlineEditor) store ("userHeadline", "headline");
    else if (&editor == &urlEditor)      store ("userURL", "url");
    else                                 return;

    sharedData->saveUserData();
    client.setUserInfo (info);
}

void UserProfileLayout::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto replies = client.getResponsesToConsume();

    // Replies are applied from the last to the first, so with two for this account the one at
    // index 0 has the final word.
    for (int i = replies.size(); --i >= 0;)
    {
        const auto& reply = replies.getReference (i);
        // The address is compared without its query, which would otherwise hide the ending. Below,
        // a reply without an id reads as -2, so it does not match the -1 this page uses for no
        // user.
        if (reply.failed() || ! reply.url.toString (false).endsWith ("registration/get_user_info/"))
            continue;

        // Only a reply about the signed-in account may change its data.
        if (! sharedData->is_Logged_In() || VarInt::property (reply.tree, "id", -2) != sharedData->getUserId())
            continue;

        sharedData->update_VQ_UserData (reply.tree);
        // refreshUI refills only the name, so these two editors are filled from the reply here.
        KnownAccountText::show (headlineEditor, reply.tree["headline"].toString());
        KnownAccountText::show (urlEditor, reply.tree["url"].toString());
    }

    resized();
    repaint();
}

void UserProfileLayout::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    refreshUI();
}

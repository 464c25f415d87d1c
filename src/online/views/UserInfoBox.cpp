/*
 * Fills a card from a user tree and sends the owner's edits back. Replies from the service and
 * trees handed in directly both end in setUser (ValueTree), which keeps the tree, fills the
 * editors, points the picture box at the id and calls refreshUI. Whether editing is allowed is
 * worked out from the kept tree and the signed-in id each time it is needed. When an edited field
 * loses the focus, its text goes to the shared user data and to the service.
 */
#include "UserInfoBox.h"

#include "KnownAccountText.h"

#include "framework/VarInt.h"
#include "ui/style/StyleSheet.h"

namespace UserInfoBoxDetail
{
    juce::String textOf (const juce::ValueTree& tree, const juce::Identifier& key)
    {
        // The dash marks a property that is absent; one that is present but empty comes back as an
        // empty string.
        return tree.hasProperty (key) ? tree[key].toString() : juce::String ("-");
    }

    /** The signed-in user's id as a shown tree carries it: "userId", else "id". */
    int accountIdOf (const juce::ValueTree& tree)
    {
        if (! tree.isValid())
            return -1;
        // The inner lookup is the fallback of the outer one: a tree with userId 5 and id 9 gives
        // 5, one with only id 9 gives 9, and one with neither gives -1.
        return VarInt::property (tree, "userId", VarInt::property (tree, "id", -1));
    }
}

UserInfoBox::UserInfoBox (int id)
{
    imageBox.setUserToDisplay (id);
    addAndMakeVisible (imageBox);

    for (auto* editor : { &nameEditor, &headlineEditor, &urlEditor })
    {
        addAndMakeVisible (*editor);
        KnownAccountText::show (*editor, {});
        editor->addListener (this);
        editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        editor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    }

    setRepaintsOnMouseActivity (true);
    client.addChangeListener (this);
    client.getUserInfo (id, false);
    setVisible (true);
    // No tree has been shown yet, so isEditable is false and the editors start out disabled until
    // a reply brings the signed-in user's own tree.
    refreshUI();
}

UserInfoBox::~UserInfoBox()
{
    client.removeChangeListener (this);
}

void UserInfoBox::setUser (int id)
{
    if (id < 0)
        return;
    // Only sends the request. The card keeps its present contents until the reply reaches
    // changeListenerCallback.
    client.getUserInfo (id, false);
}

void UserInfoBox::setUser (juce::ValueTree user)
{
    // Set before refreshUI, which decides through isEditable whether this tree belongs to the
    // signed-in user.
    shownUser = user;
    // A label_name that is present wins over name, even when it is empty.
    KnownAccountText::show (nameEditor, user.hasProperty ("label_name") ? user["label_name"].toString()
                                                                        : UserInfoBoxDetail::textOf (user, "name"));
    KnownAccountText::show (headlineEditor, UserInfoBoxDetail::textOf (user, "headline"));
    KnownAccountText::show (urlEditor, UserInfoBoxDetail::textOf (user, "url"));
    imageBox.setUserToDisplay (VarInt::property (user, "id", -1));
    refreshUI();
}

void UserInfoBox::set_KZ_Producer (int id)
{
    // Two separate requests: the texts come through this card's client, the picture through the
    // picture box's own.
    client.getProducerInfo (id, false);
    imageBox.set_KZ_ProducerToDisplay (id);
}

bool UserInfoBox::isEditable() const
{
    const auto signedIn = sharedData->getUserId();
    // The test against -1 matters because a tree without any id also gives -1; without it, a
    // signed-out user could edit such a card.
    return signedIn != -1 && signedIn == UserInfoBoxDetail::accountIdOf (shownUser);
}

void UserInfoBox::refreshUI()
{
    const auto editable = isEditable();
    for (auto* editor : { &nameEditor, &headlineEditor, &urlEditor })
        editor->setEnabled (editable);

    // For a card that cannot be edited, a row disappears only when its text is empty. The "-" of
    // an absent property counts as text and keeps the row visible.
    headlineEditor.setVisible (editable || headlineEditor.getText().isNotEmpty());
    urlEditor.setVisible (editable || urlEditor.getText().isNotEmpty());
}

void UserInfoBox::paint (juce::Graphics& g)
{
    refreshColors();
    g.fillAll (findColour (StyleSheet::panelColourId));
}

void UserInfoBox::resized()
{
    const auto h = getHeight(), w = getWidth();

    // From 90 pixels up there is room for stacked rows beside a square picture: a 300 x 100 card
    // gets a 92 pixel picture ending at x = 96 and editors from x = 100, 195 wide. Lower cards
    // place just the picture and the name.
    if (h >= 90)
    {
        imageBox.setBounds (4, 4, h - 8, h - 8);
        const auto r = imageBox.getRight();
        const auto e = w - r - 9;
        nameEditor.setBounds (r + 4, imageBox.getY(), e, 20);
        headlineEditor.setBounds (r + 4, imageBox.getY() + 25, e, 20);
        urlEditor.setBounds (r + 4, imageBox.getY() + 50, e, 20);
        urlEditor.setVisible (false);
    }
    else
    {
        imageBox.setBounds (0, 0, h, h);
        const auto r = imageBox.getRight();
        nameEditor.setBounds (r + 4, 4, w - r - 8, h - 8);
    }
}

void UserInfoBox::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &client)
    {
        repaint();
        return;
    }

    auto replies = client.getResponsesToConsume();

    // Runs from the end of the list and stops at the first user info reply it meets, so the last
    // one in the list is shown. A producer reply does not end the loop.
    for (int i = replies.size(); --i >= 0;)
    {
        const auto& reply = replies.getReference (i);
        if (reply.failed())
            continue;

        const auto endpoint = reply.url.toString (false);

        if (endpoint.endsWith ("registration/get_user_info/"))
        {
            setUser (reply.tree);
            return;
        }

        if (endpoint.endsWith ("producer/get_producer_info/"))
            setUser (reply.tree);
    }

    repaint();
}

void UserInfoBox::textEditorFocusLost (juce::TextEditor& editor)
{
    if (! isEditable() || ! KnownAccountText::isEdited (editor))
        return;

    // Carries just the field that was edited, so the service is not sent the other two. The shared
    // data and the service use different keys for the same text, for instance "user_name" and
    // "name".
    juce::ValueTree info ("userInfo");
    auto user = sharedData->getUserData();
    const auto text = editor.getText();
    KnownAccountText::markSent (editor);

    if (&editor == &nameEditor)
    {
        user.setProperty ("user_name", text, nullptr);
        info.setProperty ("name", text, nullptr);
    }
    else if (&editor == &headlineEditor)
    {
        user.setProperty ("userHeadline", text, nullptr);
        info.setProperty ("headline", text, nullptr);
    }
    else if (&editor == &urlEditor)
    {
        user.setProperty ("userURL", text, nullptr);
        info.setProperty ("url", text, nullptr);
    }
    else
    {
        return;
    }

    // Reached only when one of the three editors matched, so the local save and the request always
    // concern the same field.
    sharedData->saveUserData();
    client.setUserInfo (info);
}

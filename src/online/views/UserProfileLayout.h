#pragma once

#include "online/API_Adaptor.h"
#include "UserImageBox.h"

#include "framework/MySharedData.h"
#include "ui/style/ColorShiftingComponent.h"

/** The "MY ACCOUNT" page of the account window: the signed-in user's picture (a click changes
    it), a "Username" row and the sign-out button. Editors for the name, headline and web site
    store an edit in the user data and send it to the service when they lose the focus; an
    editor that was not edited sends nothing (its focus goes when the picture's chooser opens).

    The page follows the shared user data through its listener, so a sign-in or sign-out from
    anywhere shows at once. Signing out here empties and saves the user data and sends this
    page's change message; the account window listens.

    Message thread only. The account window owns the page; the page owns its client, picture
    and editors. */
class UserProfileLayout : public ColorShiftingComponent,
                          public juce::ChangeBroadcaster,
                          private juce::TextEditor::Listener,
                          private juce::Button::Listener,
                          private juce::ChangeListener,
                          private juce::ValueTree::Listener
{
public:
    UserProfileLayout();
    ~UserProfileLayout() override;

    /** Shows the sign-in state: name, picture and button text; then lays out. */
    void refreshUI();

    juce::TextButton& getSignOutButton() noexcept    { return signOutButton; }
    juce::TextEditor& getNameEditor() noexcept       { return nameEditor; }
    juce::TextEditor& getHeadlineEditor() noexcept   { return headlineEditor; }
    juce::TextEditor& getUrlEditor() noexcept        { return urlEditor; }
    UserImageBox& getImageBox() noexcept             { return imageBox; }

    static constexpr int minimumHeight = 200;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    API_Adaptor client;
    juce::SharedResourcePointer<MySharedData> sharedData;
    UserImageBox imageBox { -1 };
    juce::TextButton signOutButton;
    juce::ValueTree userData;
    juce::TextEditor nameEditor { "userName" }, headlineEditor { "userHeadline" }, urlEditor { "userURL" };
    bool refreshing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserProfileLayout)
};

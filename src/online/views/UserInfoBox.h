#pragma once

#include "online/API_Adaptor.h"
#include "UserImageBox.h"

#include "framework/MySharedData.h"
#include "ui/style/ColorShiftingComponent.h"

/** A small card for one user of the service or one producer of the marketplace: the picture
    beside the name, the headline and the web address, each in a text editor. The editors can
    be used only while the card shows the signed-in user; an edit is then stored in the user
    data and sent to the service when its editor loses the focus (an editor not edited sends
    nothing).

    The card fetches what it shows on its own client: setUser (int) and set_KZ_Producer ask the
    service, setUser (ValueTree) shows a tree at once. The preset browser's properties box and
    its save panel each own one. Message thread only. */
class UserInfoBox : public ColorShiftingComponent,
                    private juce::TextEditor::Listener,
                    private juce::ChangeListener
{
public:
    explicit UserInfoBox (int userId = -1);
    ~UserInfoBox() override;

    /** Asks the service for user `id` (ids below 0 are ignored, 0 sends nothing). */
    void setUser (int id);

    /** Shows the tree (refers to it): "label_name" or "name", "headline", "url", "id". */
    void setUser (juce::ValueTree user);

    void set_KZ_Producer (int id);

    /** Enables the editors for the signed-in user's own card, hides empty extra rows. */
    void refreshUI();

    bool isEditable() const;

    juce::TextEditor& getNameEditor() noexcept       { return nameEditor; }
    juce::TextEditor& getHeadlineEditor() noexcept   { return headlineEditor; }
    juce::TextEditor& getUrlEditor() noexcept        { return urlEditor; }
    UserImageBox& getImageBox() noexcept             { return imageBox; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    API_Adaptor client;
    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::ValueTree shownUser;
    UserImageBox imageBox { -1 };
    juce::TextEditor nameEditor { "userName" }, headlineEditor { "userHeadline" }, urlEditor { "userURL" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserInfoBox)
};

#pragma once

#include "framework/MySharedData.h"
#include "online/API_Adaptor.h"
#include "online/views/UserInfoBox.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/VQ_ComboBox.h"

class InternalPlugin;

/** The dialog in which the user names and files the processor's current sound as a preset:
    title, pack, tags and comments, with the signed-in user below. "save" writes the preset
    file through the processor, lists it, and queues its upload to the store.

    Until "save" succeeds nothing is written into the processor's metadata. A title left at
    the placeholder "name" is refused with a message; a processor that is loading or saving
    ignores the click; a save that writes no file (an unusable name, a failed write) says so
    and keeps the dialog open, uploading and listing nothing. Only a signed-in user's "save"
    button is enabled. Someone who is not staff always files into "User"; a staff user's pack
    box is editable and files into whatever it holds.

    Its opener wraps it in a settings window titled "Save Preset", which owns and deletes it;
    hiding itself after a save closes that window. Message thread only; the processor is held
    weakly. */
class PresetSavePanel : public ColorShiftingComponent,
                        private juce::ChangeListener,
                        private juce::Button::Listener,
                        private juce::TextEditor::Listener
{
public:
    explicit PresetSavePanel (InternalPlugin* processor);
    ~PresetSavePanel() override;

    /** What the "save" button does; true when the preset file was written. */
    bool save();

    juce::TextEditor& getNameField() noexcept       { return titleEditor; }
    juce::TextEditor& getTagsField() noexcept       { return tagsEditor; }
    juce::TextEditor& getCommentsField() noexcept   { return commentsEditor; }
    VQ_ComboBox& getPackBox() noexcept              { return packBox; }
    juce::TextButton& getSaveButton() noexcept      { return saveButton; }

    /** The file the last successful save wrote. */
    const juce::File& getSavedFile() const noexcept { return savedFile; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    UserInfoBox& getUserBox() noexcept { return userBox; }

private:
    void buttonClicked (juce::Button*) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override { repaint(); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    VQ_ComboBox packBox { "pack" };
    juce::TextEditor titleEditor { "name" }, tagsEditor { "tags" }, commentsEditor { "comments" };
    juce::TextButton saveButton { "save" };
    juce::ToggleButton shareToggle { "share online" };
    juce::ValueTree metadata;
    juce::WeakReference<InternalPlugin> processor;
    API_Adaptor client;
    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::File savedFile;
    UserInfoBox userBox { -1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSavePanel)
};

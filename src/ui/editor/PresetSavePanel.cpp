/*
 * Saves the processor's state under the typed name, from the button or the return key, and closes
 * the dialog on success.
 */
#include "PresetSavePanel.h"

#include "EditorDialogs.h"
#include "framework/InternalPlugin.h"
#include "ui/style/StyleSheet.h"

PresetSavePanel::PresetSavePanel (InternalPlugin* p) : processor (p)
{
    nameField.setText (p != nullptr ? p->getCurrentPresetName() : juce::String(), false);
    nameField.onReturnKey = [this] { save(); };
    addAndMakeVisible (nameField);

    saveButton.onClick = [this] { save(); };
    addAndMakeVisible (saveButton);
    setSize (300, 80);
}

bool PresetSavePanel::save()
{
    auto* p = processor.get();
    // A missing processor or a failed save leaves the dialog open with the typed name, and no
    // change message is sent.
    if (p == nullptr || p->saveCurrentPresetAs (nameField.getText()).failed())
        return false;

    p->sendChangeMessage();

    // Comes last, after the listeners are told; nothing below it uses a member of the panel.
    closeEditorDialogOf (*this);

    return true;
}

void PresetSavePanel::resized()
{
    nameField.setBounds (10, 10, getWidth() - 20, 24);
    saveButton.setBounds (getWidth() - 90, 44, 80, 24);
}

void PresetSavePanel::paint (juce::Graphics& g)
{
    g.fillAll (findColour (StyleSheet::backgroundColourId));
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;

/** Stand-in for the save-preset dialog, until the preset views arrive: a name (the current
    preset's to begin with) and a "Save" button that saves the processor's state as a user
    preset of that name and closes the dialog. Message thread only. */
class PresetSavePanel : public juce::Component
{
public:
    explicit PresetSavePanel (InternalPlugin* processor);

    /** Saves under the name in the field; false when the name is empty or unusable. */
    bool save();

    juce::TextEditor& getNameField() noexcept { return nameField; }

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    juce::WeakReference<InternalPlugin> processor;
    juce::TextEditor nameField;
    juce::TextButton saveButton { "Save" };
};

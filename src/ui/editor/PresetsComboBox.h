#pragma once

#include "ui/style/ColorShiftingComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

class InternalPlugin;

/** Stand-in for the preset selector, until the preset views arrive: shows the current preset's
    name and, on a click, a menu of the processor's presets; a pick loads it. Message thread
    only; the processor must outlive it. */
class PresetsComboBox : public ColorShiftingComponent,
                        private juce::ChangeListener
{
public:
    explicit PresetsComboBox (juce::AudioPluginInstance* processor);
    ~PresetsComboBox() override;

    void refreshUI();
    juce::PopupMenu getMenu() const { return menu; }
    const juce::String& getShownName() const noexcept { return shownName; }

    /** What a pick of menu item `id` does. */
    void menuItemChosen (int id);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refreshUI(); }

    InternalPlugin* plugin;
    juce::PopupMenu menu;
    juce::StringArray names;
    juce::String shownName;
};

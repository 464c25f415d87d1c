#pragma once

#include "framework/PluginReferencer.h"
#include "framework/MySharedData.h"
#include "ui/style/ColorShiftingComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The preset selector of a processor: shows the current preset's name ("*name*" once the
    sound has been changed since it was loaded or saved) and, on a click, a menu to pick
    another one. For a processor of this system the menu has one sub-menu per preset pack and
    a pick loads the preset by name; for another plug-in it lists the plug-in's programs.

    Built for one processor (not owned), or for an effect slot whose hosted plug-in may change
    while the box lives (a reference is held). The menu is built whenever the processor or the
    slot reports a change, so a click only shows it. Message thread; audioProcessorChanged may
    come from any thread and only posts a refresh. */
class PresetsComboBox : public ColorShiftingComponent,
                        public juce::AudioProcessorListener,
                        public juce::ChangeListener
{
public:
    explicit PresetsComboBox (juce::AudioPluginInstance* processor);
    explicit PresetsComboBox (PluginReferencer* slot);
    ~PresetsComboBox() override;

    /** Rebuilds the shown name and the menu, and enables the box when it has a processor. */
    void refreshUI();

    void setPlugRef (PluginReferencer* slot);
    void setPlugin (juce::AudioPluginInstance* processor);

    /** The processor given, else the plug-in hosted by the slot; null when there is none. */
    juce::AudioPluginInstance* getPluginInstance() const;

    static void myPopupCallback (int result, PresetsComboBox* box);

    const juce::String& getShownName() const noexcept   { return shownName; }
    const juce::PopupMenu& getMenu() const noexcept      { return menu; }

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void refreshInternal (class InternalPlugin& processor);
    void refreshExternal (juce::AudioPluginInstance& processor);

    juce::PopupMenu menu;
    juce::AudioPluginInstance* plugin = nullptr;
    PluginReferencer::Ptr plugRef;
    juce::String shownName;
    juce::SharedResourcePointer<MySharedData> sharedData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsComboBox)
};

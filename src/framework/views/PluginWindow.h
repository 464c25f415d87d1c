#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A floating window showing the editor of a hosted plug-in instance (an external plug-in or
    an internal processor). Every open window is listed process-wide, so that asking again for
    the same instance brings its window forward, and so that the windows of an instance can be
    closed before the instance goes. Message thread only. */
class PluginWindow : public juce::DocumentWindow
{
public:
    /** Takes ownership of the editor and shows the window; use getWindowFor() to open one. */
    PluginWindow (juce::Component* editor, juce::AudioPluginInstance* owner, bool generic);
    ~PluginWindow() override;

    /** The open window of that instance and kind, brought to the front, or a new one. The
        instance's own editor is used unless the generic view is asked for or the instance
        has none; a failed editor falls back to the generic one. */
    static PluginWindow* getWindowFor (juce::AudioPluginInstance* instance, bool useGenericView);

    /** Deletes every open window of the instance, newest first. */
    static void closeCurrentlyOpenWindowsFor (juce::AudioPluginInstance* instance);

    /** Deletes every open plug-in window, newest first. */
    static void closeAllCurrentlyOpenWindows();

    static int getNumOpenWindows();

    juce::AudioPluginInstance* getOwner() const noexcept { return owner; }
    bool isGeneric() const noexcept { return generic; }

    void closeButtonPressed() override;

private:
    juce::AudioPluginInstance* owner;
    bool generic;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginWindow)
};

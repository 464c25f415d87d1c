#pragma once

#include "framework/MySharedData.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The "Available Plugins" window: scans the VST3 and LV2 folders and edits the process-wide
    known plug-in list, from which effect slots load external plug-ins. A plug-in that crashes
    a scan is kept in "RecentlyCrashedPluginsList" in the user's Settings folder and skipped by
    the next scan. The window deletes itself when closed. */
class PluginListWindow : public juce::DocumentWindow
{
public:
    PluginListWindow();
    ~PluginListWindow() override;

    void closeButtonPressed() override;

    juce::PluginListComponent* getListComponent() const;

    /** Where the scans record the plug-ins that crashed them. */
    static juce::File getCrashedPluginsFile();

private:
    juce::SharedResourcePointer<MySharedData> sharedData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginListWindow)
};

#pragma once

#include "framework/MySharedData.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The editor window of an internal processor: it frames the processor's own view and keeps
    the window's size and colours in the processor's per-plugin settings. */
class AP_Editor : public juce::AudioProcessorEditor
{
public:
    AP_Editor (juce::Component* nativeUI, juce::AudioPluginInstance* processor);
    ~AP_Editor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Component* getNativeUI() const noexcept { return view.get(); }

    /** Shows or hides the toolbar strip along the top; the view fills what is left. */
    void setToolbarVisible (bool shouldBeVisible);
    bool isToolbarVisible() const noexcept { return toolbarVisible; }

    /** Adds a control to the toolbar (not owned: its owner keeps it, and must outlive the
        editor or remove it first). It keeps its x and width and takes the strip's height. */
    void addToolbarComponent (juce::Component* component);

    static constexpr int toolbarHeight = 20;

private:
    std::unique_ptr<juce::Component> view;
    juce::Array<juce::Component::SafePointer<juce::Component>> toolbarComponents;
    bool toolbarVisible = false;
    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::ValueTree windowSettings;
};

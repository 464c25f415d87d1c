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

private:
    std::unique_ptr<juce::Component> view;
    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::ValueTree windowSettings;
};

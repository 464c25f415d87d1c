#pragma once

#include "MySharedData.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in formats through which effect slots create external plug-ins: VST3, then LV2
    (Audio Unit's place on this platform). Every instance is created at the process's
    working sample rate and block size. Create and delete instances on the message thread. */
class VQ_PluginFormatManager : public juce::AudioPluginFormatManager
{
public:
    VQ_PluginFormatManager();

    using juce::AudioPluginFormatManager::createPluginInstance;

    /** Creates the plug-in a description names; null with the formats' error text when no
        registered format handles it or the plug-in fails to open. */
    std::unique_ptr<juce::AudioPluginInstance> createPluginInstance (const juce::PluginDescription& description,
                                                                     juce::String& errorMessage) const;

private:
    juce::SharedResourcePointer<MySharedData> sharedData;

    JUCE_DECLARE_NON_COPYABLE (VQ_PluginFormatManager)
};

/*
 * Registers the plug-in formats once at construction and supplies the shared sample rate and block
 * size to the base class's instance creation.
 */
#include "VQ_PluginFormatManager.h"

VQ_PluginFormatManager::VQ_PluginFormatManager()
{
    // The manager takes ownership of each format added.
    addFormat (new juce::VST3PluginFormat());
   #if JUCE_PLUGINHOST_LV2
    addFormat (new juce::LV2PluginFormat());
   #endif
}

std::unique_ptr<juce::AudioPluginInstance> VQ_PluginFormatManager::createPluginInstance (const juce::PluginDescription& description,
                                                                                         juce::String& errorMessage) const
{
    return createPluginInstance (description, sharedData->getSampleRate(), sharedData->getBlockSize(), errorMessage);
}

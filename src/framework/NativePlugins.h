#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** The entries of the internal effects in the known plug-in list: format "custom", category
    "Native", unique id = type number. They are not scanned from disk. */
namespace NativePlugins
{
    /** The native entries in list order, as name and type number. */
    const std::vector<std::pair<juce::String, int>>& getEntries();

    /** The description of one native entry. */
    juce::PluginDescription describe (const juce::String& name, int type);

    bool isNative (const juce::PluginDescription&);
}

/** Adds every native entry to the list, and drops native entries it holds that are not among
    them (an older version's names); a second call finds them there and changes nothing. */
void AddNativePlugs (juce::KnownPluginList* list);

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Finds the known list's entry of an internal effect from what a processor or an older
    scene says of itself.

    Slots and scenes name a plug-in by its description's identifier string, built from its
    name and unique id. A processor may report an id other than its list entry's (36 for
    "Wispcatch" 39), and older scenes carry identifiers of names since changed ("Multi Band EQ"
    for "MultiBand EQ"). Names are therefore compared with case, blanks and punctuation
    ignored, and the type number only decides between entries of the same name. */
namespace NativeEffectLookup
{
    /** The native entry of the list for a processor's reported name and id; null when none. */
    std::unique_ptr<juce::PluginDescription> findEntry (const juce::KnownPluginList& list, const juce::String& name, int uniqueId);

    /** The list's description for an identifier string: the exact match, else, for an
        identifier of an internal effect, its native entry. Null when neither exists. */
    std::unique_ptr<juce::PluginDescription> findByIdentifier (const juce::KnownPluginList& list, const juce::String& identifier);

    /** True when two identifiers name one plug-in: equal, or both an internal effect's under
        names that compare alike (a processor's own report and its list entry). */
    bool nameTheSameEffect (const juce::String& a, const juce::String& b);

    /** For an identifier of an internal effect the list does not offer (the list holds what a
        user picks from a menu; presets and the offline renderer may put others in a slot): its
        description when the factory builds that type under that name, else null. */
    std::unique_ptr<juce::PluginDescription> findUnlisted (const juce::String& identifier);
}

/*
 * Matches an internal effect to its plug-in description even when the spelling or the type number
 * differs. Two helpers carry the work: one splits an identifier into name and type, the other
 * reduces a name to a form fit for comparison. The list is only read, and callers own the
 * description they get back; findUnlisted takes no list and asks the factory instead.
 */
#include "NativeEffectLookup.h"

#include "InternalPlugin.h"
#include "NativePlugins.h"

namespace
{
    juce::String comparable (const juce::String& name)
    {
        // Lower-casing must come first, since only lower-case letters and digits are kept: "Multi
        // Band EQ" and "MultiBand EQ" both become "multibandeq".
        return name.toLowerCase().retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789");
    }

    const juce::String nativePrefix ("custom-");

    /** The name and type number of an internal effect's identifier ("custom-" + name + "-" +
        hash of the name + "-" + type, both numbers in hex; the name itself may contain "-");
        an empty name for any other identifier. */
    std::pair<juce::String, int> parseIdentifier (const juce::String& identifier)
    {
        if (! identifier.startsWith (nativePrefix))
            return {};

        const auto rest = identifier.substring (nativePrefix.length());
        // Cutting from the end keeps hyphens in the name: "custom-A-B-1f-24" gives the type 0x24 =
        // 36, then drops "1f" and leaves "A-B".
        const auto idText = rest.fromLastOccurrenceOf ("-", false, false);
        const auto nameAndHash = rest.upToLastOccurrenceOf ("-", false, false);
        const auto name = nameAndHash.upToLastOccurrenceOf ("-", false, false);

        if (idText.isEmpty() || ! idText.containsOnly ("0123456789abcdefABCDEF") || name.isEmpty())
            return {};

        return { name, idText.getHexValue32() };
    }
}

namespace NativeEffectLookup
{

std::unique_ptr<juce::PluginDescription> findEntry (const juce::KnownPluginList& list, const juce::String& name, int uniqueId)
{
    const auto wanted = comparable (name);
    if (wanted.isEmpty())
        return {};

    std::unique_ptr<juce::PluginDescription> found;

    for (const auto& d : list.getTypes())
    {
        if (! NativePlugins::isNative (d) || comparable (d.name) != wanted)
            continue;

        // The first entry of that name is kept as a fallback, and a later one replaces it only if
        // its id matches, so an unknown id still finds the effect.
        if (found == nullptr || d.uniqueId == uniqueId)
            found = std::make_unique<juce::PluginDescription> (d);
    }

    return found;
}

std::unique_ptr<juce::PluginDescription> findByIdentifier (const juce::KnownPluginList& list, const juce::String& identifier)
{
    if (identifier.isEmpty())
        return {};

    if (auto exact = list.getTypeForIdentifierString (identifier))
        return exact;

    const auto [name, type] = parseIdentifier (identifier);
    return name.isEmpty() ? nullptr : findEntry (list, name, type);
}

bool nameTheSameEffect (const juce::String& a, const juce::String& b)
{
    // Two empty identifiers are equal but name no plug-in, hence false.
    if (a == b)
        return a.isNotEmpty();

    const auto first = parseIdentifier (a).first, second = parseIdentifier (b).first;
    return first.isNotEmpty() && comparable (first) == comparable (second);
}

std::unique_ptr<juce::PluginDescription> findUnlisted (const juce::String& identifier)
{
    const auto [name, type] = parseIdentifier (identifier);
    if (name.isEmpty())
        return {};

    // Only a type the factory builds under that name takes the slot.
    const auto built = InternalPlugin::getTypeName (type);
    if (built.isEmpty() || comparable (built) != comparable (name))
        return {};

    // Described under the factory's spelling, not the identifier's.
    return std::make_unique<juce::PluginDescription> (NativePlugins::describe (built, type));
}

} // namespace NativeEffectLookup

#include "AiffSustainLoop.h"

namespace
{
    /** The frame of the first marker of that identifier, or -1. Each key is looked at once: a
        MARK chunk may hold 65535 markers, and a StringPairArray finds a key by walking them. */
    juce::int64 markerFrame (const juce::StringPairArray& metadata, const juce::String& identifier)
    {
        const juce::String prefix ("Cue"), suffix ("Identifier");
        const auto& keys = metadata.getAllKeys();
        const auto& values = metadata.getAllValues();
        auto first = -1;

        for (int i = 0; i < keys.size(); ++i)
        {
            const auto& key = keys[i];

            // "CueNote0Identifier" and "CueLabel0Identifier" name comments and labels.
            if (values[i] != identifier || ! key.startsWith (prefix) || ! key.endsWith (suffix))
                continue;

            const auto index = key.substring (prefix.length(), key.length() - suffix.length());
            if (index.isNotEmpty() && index.length() <= 5 && index.containsOnly ("0123456789"))
                first = first < 0 ? index.getIntValue() : juce::jmin (first, index.getIntValue());
        }

        const auto offset = prefix + juce::String (first) + "Offset";
        return first >= 0 && metadata.containsKey (offset) ? metadata[offset].getLargeIntValue() : -1;
    }
}

void AiffSustainLoop::addFrames (juce::StringPairArray& metadata)
{
    // AIFF's play modes: 0 no looping, 1 forward, 2 forward and backward.
    const auto mode = metadata["Loop0Type"];
    if (mode != "1" && mode != "2")
        return;

    const auto start = markerFrame (metadata, metadata["Loop0StartIdentifier"]);
    const auto end = markerFrame (metadata, metadata["Loop0EndIdentifier"]);

    if (start < 0 || end <= start)
        return;

    metadata.set ("Loop0Start", juce::String (start));
    metadata.set ("Loop0End", juce::String (end - 1));
}

#include "ColourLookup.h"

#include <unordered_map>

const juce::Identifier& ColourLookup::propertyOf (int colourId)
{
    JUCE_ASSERT_MESSAGE_THREAD

    static std::unordered_map<int, juce::Identifier> names;

    auto found = names.find (colourId);
    if (found == names.end())
    {
        // JUCE's own naming, read back from a component that holds just this colour, so the
        // name always matches what setColour writes.
        juce::Component probe;
        probe.setColour (colourId, juce::Colours::black);
        jassert (probe.getProperties().size() == 1);
        found = names.emplace (colourId, probe.getProperties().getName (0)).first;
    }

    return found->second;
}

std::optional<juce::Colour> ColourLookup::ownColour (const juce::Component& c, int colourId)
{
    if (const auto* value = c.getProperties().getVarPointer (propertyOf (colourId)))
        return juce::Colour ((juce::uint32) static_cast<int> (*value));

    return std::nullopt;
}

juce::Colour ColourLookup::ownOrLookAndFeel (const juce::Component& c, int colourId)
{
    if (const auto own = ownColour (c, colourId))
        return *own;

    return c.getLookAndFeel().findColour (colourId);
}

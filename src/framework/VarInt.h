#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

/** A value from outside (a service reply, a tree made from one) read as an int without
    trusting it to fit. A number out of int's range counts as missing, as if it were not there:
    juce::var's own conversion would truncate a 64-bit integer or a long text to some other
    int, and turning a double that does not fit (1e999 is infinite) into an int is undefined.

    What fits reads as juce::var reads it: an int as it is, a 64-bit integer, a double (its
    whole part) or a text (its leading whole number, as juce::String::getIntValue reads it)
    within int's range, true and false as 1 and 0, and a void value (a JSON null) or any other
    kind as 0. Any thread. */
namespace VarInt
{
    /** The value as an int; nothing when it is out of range (or not a number at all: NaN). */
    std::optional<int> read (const juce::var& value);

    /** The value as an int, or missing when it is out of range. */
    int read (const juce::var& value, int missing);

    /** The property as an int; nothing when the tree lacks it or it is out of range. */
    std::optional<int> property (const juce::ValueTree& tree, const juce::Identifier& name);

    /** The property as an int, or missing when the tree lacks it or it is out of range. */
    int property (const juce::ValueTree& tree, const juce::Identifier& name, int missing);
}

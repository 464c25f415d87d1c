#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Value trees compared by what they hold, as their readers see them. */
namespace TreeContent
{
    /** Whether a and b have the same type, the same properties and children that are the same
        in turn, paired whatever their order. The processors' states are read child by child
        through the children's types, so a save that writes a child in another place than
        the tree it started from has changed nothing in them (which
        juce::ValueTree::isEquivalentTo, pairing children by their places, would count). */
    bool same (const juce::ValueTree& a, const juce::ValueTree& b);
}

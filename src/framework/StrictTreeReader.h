#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstring>

/** Reads a binary value tree and accepts it only when the whole block is one valid tree.
    JUCE's reader returns what it could read of truncated or damaged data as a partial tree;
    states and settings files must not be half applied, so such data reads as invalid. */
inline juce::ValueTree readWholeValueTree (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    juce::MemoryInputStream in (data, size, false);
    auto tree = juce::ValueTree::readFromStream (in);

    if (! tree.isValid() || in.getPosition() != (juce::int64) size || tree.getType().toString().isEmpty())
        return {};

    // The reader fills what a truncated stream lacks with empty values and stops at its end,
    // so a damaged block can look whole. The format is canonical: a whole tree writes back to
    // exactly the bytes it was read from.
    juce::MemoryOutputStream again;
    tree.writeToStream (again);
    if (again.getDataSize() != size || std::memcmp (again.getData(), data, size) != 0)
        return {};

    return tree;
}

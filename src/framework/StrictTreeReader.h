#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Whether a block holds one binary value tree whose every count and size fits in the block,
    nested no deeper than a stored tree ever is. JUCE's reader trusts the counts it reads: a
    damaged or hostile block (a downloaded bank, a host state) could make it reserve gigabytes
    or recurse until the stack runs out. This walks the same format without building anything.
    Doubles must be finite: no value the program stores is NaN or infinite, and JUCE's
    conversion of a NaN to text is undefined. */
bool isWellFormedValueTreeData (const void* data, size_t size) noexcept;

/** Reads a binary value tree and accepts it only when the whole block is one valid tree.
    JUCE's reader returns what it could read of truncated or damaged data as a partial tree;
    states and settings files must not be half applied, so such data reads as invalid. */
juce::ValueTree readWholeValueTree (const void* data, size_t size);

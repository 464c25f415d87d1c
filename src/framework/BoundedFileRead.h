#pragma once

#include <juce_core/juce_core.h>

/** Reading files that come from outside, in a way that always ends: only regular files are
    read (a folder, a device such as /dev/zero, or a pipe that never ends or never opens is
    refused before it is opened), and what is read whole has a size limit that the format can
    need, checked before anything is allocated. Any thread. */
struct BoundedFileRead
{
    /** Why the file cannot be read: it is missing, not a regular file, or larger than maxBytes
        (no limit when maxBytes is negative). The message names the file. */
    static juce::Result check (const juce::File& file, juce::int64 maxBytes = -1);

    /** Reads the whole file after check(). */
    static juce::Result readWhole (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data);

    /** Reads the whole file as text after check(), decoded as TextDecoding does (valid text
        whatever the bytes). */
    static juce::Result readText (const juce::File& file, juce::int64 maxBytes, juce::String& text);

    static juce::String describeSize (juce::int64 bytes);
};

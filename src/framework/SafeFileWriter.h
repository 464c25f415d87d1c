#pragma once

#include <juce_core/juce_core.h>

/** Replaces a file's content without a moment in which it is missing or half written: the
    data goes into a temporary file beside the target, which is then renamed over it. A crash
    or a full disk leaves the old file as it was. Nothing is deleted first, and a folder
    standing where the file should be is reported, not removed. */
namespace SafeFileWriter
{
    juce::Result replaceWithData (const juce::File& target, const void* data, size_t numBytes);
    juce::Result replaceWithText (const juce::File& target, const juce::String& text);
}

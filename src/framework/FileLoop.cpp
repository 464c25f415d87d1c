#include "FileLoop.h"

namespace
{
    /** A frame written as a whole number, or -1. A sampler chunk holds 32-bit unsigned frames,
        which JUCE writes as plain digits; anything else did not come from one. */
    juce::int64 frameOf (const juce::String& text)
    {
        if (text.isEmpty() || text.length() > 18 || ! text.containsOnly ("0123456789"))
            return -1;

        return text.getLargeIntValue();
    }
}

std::optional<FileLoop> FileLoop::read (const juce::StringPairArray& metadata, juce::int64 numFrames)
{
    if (! metadata.containsKey ("Loop0Start"))
        return std::nullopt;

    const auto start = frameOf (metadata["Loop0Start"]);
    const auto last = frameOf (metadata["Loop0End"]);

    if (start < 0 || last < start || start >= numFrames)
        return std::nullopt;

    return FileLoop { start, juce::jmin (last + 1, numFrames) };
}

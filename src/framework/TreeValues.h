#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cmath>

/** A number read from a scene or preset, or the fallback when it is missing or not finite as a
    float: one NaN from a damaged file would reach every table, sort and parameter after it. */
inline float readFiniteFloat (const juce::ValueTree& tree, const juce::Identifier& key, float fallback) noexcept
{
    if (const auto* value = tree.getPropertyPointer (key))
    {
        const auto read = static_cast<float> (static_cast<double> (*value));
        if (std::isfinite (read))
            return read;
    }

    return fallback;
}

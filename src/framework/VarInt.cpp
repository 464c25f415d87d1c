/*
 * Reads a number according to the kind of var it comes in and lets through only what fits an int.
 * Integers and text share the range check in fromWhole(), doubles are checked while still doubles,
 * and the tree lookups and the overloads with a fallback all end in the one-argument read().
 */
#include "VarInt.h"

#include <cmath>
#include <limits>

namespace VarInt
{

namespace
{
    constexpr auto lowest = std::numeric_limits<int>::min();
    constexpr auto highest = std::numeric_limits<int>::max();

    std::optional<int> fromWhole (juce::int64 value)
    {
        return value >= lowest && value <= highest ? std::optional<int> ((int) value) : std::nullopt;
    }

    std::optional<int> fromText (const juce::String& text)
    {
        // The digits getIntValue would add up, as many as may fit an int (leading zeros add
        // nothing); more, and the 64-bit reading below could wrap as well.
        auto p = text.getCharPointer().findEndOfWhitespace();
        if (*p == '-')
            ++p;
        while (*p == '0')
            ++p;

        // Ten digits are the length of 2147483647: "9999999999" passes this count and fails in
        // fromWhole(), while an eleventh digit stops at once.
        int digits = 0;
        for (; p.isDigit(); ++p)
            if (++digits > 10)
                return std::nullopt;

        return fromWhole (text.getLargeIntValue());
    }
}

std::optional<int> read (const juce::var& value)
{
    // Checked at full width, as a plain cast would turn 4294967297 into 1.
    if (value.isInt64())
        return fromWhole ((juce::int64) value);

    if (value.isDouble())
    {
        // Dropping the fraction first lets 2147483647.9 pass as 2147483647.
        const auto whole = std::trunc ((double) value);   // NaN fails both comparisons
        return whole >= (double) lowest && whole <= (double) highest ? std::optional<int> ((int) whole) : std::nullopt;
    }

    if (value.isString())
        return fromText (value.toString());

    return (int) value;
}

int read (const juce::var& value, int missing)
{
    return read (value).value_or (missing);
}

std::optional<int> property (const juce::ValueTree& tree, const juce::Identifier& name)
{
    if (const auto* value = tree.getPropertyPointer (name))
        return read (*value);

    return std::nullopt;
}

int property (const juce::ValueTree& tree, const juce::Identifier& name, int missing)
{
    return property (tree, name).value_or (missing);
}

}

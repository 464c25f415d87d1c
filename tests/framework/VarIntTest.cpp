// Numbers from outside read as ints: what fits reads as juce::var reads it, what does not
// counts as missing.

#include "framework/VarInt.h"

#include <gtest/gtest.h>

#include <limits>

namespace varIntTest
{

TEST (VarInt, WhatFitsReadsAsVarReadsItAndWhatDoesNotIsMissing)
{
    constexpr int missing = -7;
    constexpr int lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();

    // Each value as a reply brings it: {"v": ...} parsed by JUCE's JSON parser.
    const std::pair<const char*, int> cases[] = {
        { "42",                     42 },
        { "-2147483648",            lowest },
        { "2147483647",             highest },
        { "2147483648",             missing },
        { "4294967297",             missing },       // var's own conversion: 1
        { "-9223372036854775807",   missing },
        { "2.9",                    2 },
        { "-2.9",                   -2 },
        { "2147483647.5",           highest },
        { "1e999",                  missing },       // infinite
        { "-1e999",                 missing },
        { "3e9",                    missing },
        { "\"12\"",                 12 },
        { "\"  -0000000000012abc\"", -12 },
        { "\"abc\"",                0 },
        { "\"-2147483648\"",        lowest },
        { "\"2147483648\"",         missing },
        { "\"99999999999999999999\"", missing },     // var's own conversion wraps
        { "\"1e999\"",              1 },             // a text's leading whole number
        { "true",                   1 },
        { "false",                  0 },
        { "null",                   0 },
    };

    for (auto [json, expected] : cases)
    {
        const auto reply = juce::JSON::parse (juce::String ("{\"v\": ") + json + "}");
        ASSERT_TRUE (reply.isObject()) << json;

        EXPECT_EQ (VarInt::read (reply["v"], missing), expected) << json;
        EXPECT_EQ (VarInt::read (reply["v"]).has_value(), expected != missing) << json;
    }

    // NaN is no number at all.
    EXPECT_FALSE (VarInt::read (juce::var (std::numeric_limits<double>::quiet_NaN())).has_value());

    // A property the tree lacks is missing too; one that is there reads as above.
    const juce::ValueTree tree ("reply", { { "id", 5 }, { "far", (juce::int64) 1 << 40 } });
    EXPECT_EQ (VarInt::property (tree, "id", -1), 5);
    EXPECT_EQ (VarInt::property (tree, "far", -1), -1);
    EXPECT_EQ (VarInt::property (tree, "none", -1), -1);
    EXPECT_FALSE (VarInt::property (tree, "none").has_value());
}

} // namespace varIntTest

/*
 * Checks how the renderer's arguments become options, by calling the parser directly instead of
 * running the binary. Each argument list goes through parseRenderOptions() with a working
 * directory, and the result holds either filled options or an error text. One test reads the
 * options back, the other looks in the error for the words that tell the user what to correct.
 */
#include "RenderOptions.h"

#include <gtest/gtest.h>

namespace renderEffectOptionsTest
{
using lumenara::render::parseRenderOptions;

namespace
{
    // An existing folder to stand in as the working directory that the parser asks for.
    juce::File cwd() { return juce::File::getSpecialLocation (juce::File::tempDirectory); }
}

TEST (RenderEffectOptions, EffectsAndParametersAreCollectedInOrder)
{
    // " = " around the value checks that spaces are trimmed from name and number, and -1e2 that
    // exponents are read, giving -100.
    auto r = parseRenderOptions ({ "--processor", "BitCrusher", "--effect", "Gain", "--effect", "Limiter",
                                   "--param", "Bits=8", "--param", "Rate Redux = 4", "--param", "Noise=-1e2", "-o", "a.wav" }, cwd());
    ASSERT_TRUE (r.ok()) << r.error;
    EXPECT_EQ (r.options.processorName, "BitCrusher");
    EXPECT_EQ (r.options.chainEffects, juce::StringArray ({ "Gain", "Limiter" }));
    ASSERT_EQ (r.options.parameters.size(), 3u);
    EXPECT_EQ (r.options.parameters[1].name, "Rate Redux");
    EXPECT_EQ (r.options.parameters[1].value, 4.0f);
    EXPECT_EQ (r.options.parameters[2].value, -100.0f);

    // Listing needs no output file.
    for (const juce::StringArray args : { juce::StringArray { "--list-effects" }, juce::StringArray { "--processor", "Gain", "--list-params" } })
    {
        r = parseRenderOptions (args, cwd());
        EXPECT_TRUE (r.ok()) << r.error;
    }
}

TEST (RenderEffectOptions, MalformedEffectOptionsAreRefused)
{
    // "Bits" has no equals sign and "=3" has no name, so both get the NAME=VALUE hint. The last
    // row is well formed but has neither an output file nor a listing option.
    const struct { juce::StringArray args; const char* mentions; } cases[] = {
        { { "--processor" }, "--processor" },
        { { "--effect", " ", "-o", "a.wav" }, "--effect" },
        { { "--param", "Bits", "-o", "a.wav" }, "NAME=VALUE" },
        { { "--param", "=3", "-o", "a.wav" }, "NAME=VALUE" },
        { { "--param", "Bits=eight", "-o", "a.wav" }, "needs a number, not \"eight\"" },
        { { "--processor", "Gain", "--sfz", "/no/such.sfz", "-o", "a.wav" }, "--sfz" },
        { { "--processor", "Gain" }, "output" },
    };

    for (const auto& c : cases)
    {
        const auto r = parseRenderOptions (c.args, cwd());
        EXPECT_FALSE (r.ok()) << c.args.joinIntoString (" ");
        EXPECT_TRUE (r.error.contains (c.mentions)) << r.error;
    }
}

} // namespace renderEffectOptionsTest

#include "RenderOptions.h"

#include <gtest/gtest.h>

namespace renderOptionsTest
{
using lumenara::render::parseRenderOptions;

namespace
{
    juce::File cwd() { return juce::File::getSpecialLocation (juce::File::tempDirectory); }
}

TEST (RenderOptions, DefaultsAndFlags)
{
    auto r = parseRenderOptions ({ "-o", "out.wav" }, cwd());
    ASSERT_TRUE (r.ok()) << r.error;
    EXPECT_EQ (r.options.sampleRate, 48000.0);
    EXPECT_EQ (r.options.blockSize, 512);
    EXPECT_TRUE (r.options.useDemoPhrase);
    EXPECT_EQ (r.options.output, cwd().getChildFile ("out.wav"));

    r = parseRenderOptions ({ "--sample-rate", "44100", "--block-size", "64", "--tone", "440", "--no-midi",
                              "--seconds", "1.5", "--bits", "16", "--output", "/tmp/x.wav" }, cwd());
    ASSERT_TRUE (r.ok()) << r.error;
    EXPECT_EQ (r.options.sampleRate, 44100.0);
    EXPECT_EQ (r.options.blockSize, 64);
    EXPECT_EQ (r.options.toneHz, 440.0);
    EXPECT_FALSE (r.options.useDemoPhrase);
    EXPECT_EQ (r.options.seconds, 1.5);
    EXPECT_EQ (r.options.bitDepth, 16);

    const auto sfz = cwd().getChildFile ("render-options-test.sfz");
    ASSERT_TRUE (sfz.replaceWithText ("<region> sample=x.wav"));
    r = parseRenderOptions ({ "--sfz", sfz.getFileName(), "-o", "out.wav" }, cwd());
    ASSERT_TRUE (r.ok()) << r.error;
    EXPECT_EQ (r.options.sfzFile, sfz);
    EXPECT_TRUE (r.options.useDemoPhrase);
    sfz.deleteFile();
}

TEST (RenderOptions, BadInputGivesOneClearLine)
{
    const struct { juce::StringArray args; const char* mentions; } cases[] = {
        { { "--block-size", "abc", "-o", "a.wav" }, "--block-size" },
        { { "--block-size", "0", "-o", "a.wav" }, "--block-size" },
        { { "--sample-rate", "-1", "-o", "a.wav" }, "--sample-rate" },
        { { "--bits", "12", "-o", "a.wav" }, "--bits" },
        { { "--frobnicate", "-o", "a.wav" }, "--frobnicate" },
        { { "--midi" }, "--midi" },
        { { "--midi", "/no/such/file.mid", "-o", "a.wav" }, "/no/such/file.mid" },
        { { "--sfz" }, "--sfz" },
        { { "--sfz", "/no/such/instrument.sfz", "-o", "a.wav" }, "/no/such/instrument.sfz" },
        { { "--load-state", "/no/such/state.bin", "-o", "a.wav" }, "/no/such/state.bin" },
        { {}, "output" },
    };

    for (auto& c : cases)
    {
        auto r = parseRenderOptions (c.args, cwd());
        EXPECT_FALSE (r.ok()) << c.args.joinIntoString (" ");
        EXPECT_TRUE (r.error.contains (c.mentions)) << r.error;
        EXPECT_FALSE (r.error.containsChar ('\n')) << r.error;
    }
}

} // namespace renderOptionsTest

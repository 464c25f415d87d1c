/*
 * Drives the command line parser by itself, with no renderer or audio involved. Argument lists go
 * through parseRenderOptions with a fixed working directory, and the tests then read either the
 * filled options or the error text. The first test takes lines that must be accepted, writing the
 * input and instrument files they name beforehand and deleting them after; the second runs a table
 * of lines that must be refused.
 */
#include "RenderOptions.h"

#include <gtest/gtest.h>

namespace renderOptionsTest
{
using lumenara::render::parseRenderOptions;

namespace
{
    // Relative paths in the arguments resolve against this folder. It has to be writable, as the
    // first test creates files in it.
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

    // The rate and block size differ from the defaults checked above (44100 against 48000, 64
    // against 512), so a flag that is accepted but not stored fails here.
    r = parseRenderOptions ({ "--sample-rate", "44100", "--block-size", "64", "--tone", "440", "--no-midi",
                              "--seconds", "1.5", "--bits", "16", "--output", "/tmp/x.wav" }, cwd());
    ASSERT_TRUE (r.ok()) << r.error;
    EXPECT_EQ (r.options.sampleRate, 44100.0);
    EXPECT_EQ (r.options.blockSize, 64);
    EXPECT_EQ (r.options.toneHz, 440.0);
    EXPECT_FALSE (r.options.useDemoPhrase);
    EXPECT_EQ (r.options.seconds, 1.5);
    EXPECT_EQ (r.options.bitDepth, 16);

    // Audio fed in without --midi plays no MIDI; the demo phrase is for renders with nothing else.
    const auto input = cwd().getChildFile ("render-options-test.wav");
    ASSERT_TRUE (input.replaceWithText ("only its name is read here"));
    for (const juce::StringArray args : { juce::StringArray { "--tone", "440", "-o", "a.wav" },
                                          juce::StringArray { "--input", input.getFileName(), "--tail", "0", "-o", "a.wav" } })
    {
        r = parseRenderOptions (args, cwd());
        ASSERT_TRUE (r.ok()) << r.error;
        EXPECT_FALSE (r.options.useDemoPhrase) << args.joinIntoString (" ");
    }
    input.deleteFile();

    // Numbers as people and scripts write them, the exponent form included.
    for (const auto& [text, expected] : { std::pair { ".5", 0.5 }, std::pair { "+2", 2.0 }, std::pair { "1e2", 100.0 },
                                          std::pair { "2.5E-1", 0.25 }, std::pair { " 3 ", 3.0 } })
    {
        // None of the expected values is 0, so a parse that reports success without writing n is
        // caught. The expected values have exact binary forms (2.5E-1 is 0.25), which is why plain
        // equality will do.
        double n = 0.0;
        EXPECT_TRUE (lumenara::render::parseNumber (text, n)) << text;
        EXPECT_EQ (n, expected) << text;
    }

    const auto sfz = cwd().getChildFile ("render-options-test.sfz");
    ASSERT_TRUE (sfz.replaceWithText ("<region> sample=x.wav"));
    r = parseRenderOptions ({ "--sfz", sfz.getFileName(), "-o", "out.wav" }, cwd());
    ASSERT_TRUE (r.ok()) << r.error;
    // The argument was a bare file name, so equality with the full path shows it was resolved
    // against cwd().
    EXPECT_EQ (r.options.sfzFile, sfz);
    // An instrument brings no notes of its own, so the phrase stays on, unlike with --tone or
    // --input.
    EXPECT_TRUE (r.options.useDemoPhrase);
    sfz.deleteFile();
}

TEST (RenderOptions, BadInputGivesOneClearLine)
{
    // Each row pairs arguments with text the error must contain. Rows about another fault carry
    // -o, so a missing output cannot be the reason for refusal; a lone --midi or --sfz must report
    // its absent value first. The last row gives no rate, so the default 48000 applies and 30000
    // Hz exceeds the 24000 Hz limit.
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
        // Text that only looks like a number, and numbers out of range however written.
        { { "--seconds", "e", "-o", "a.wav" }, "--seconds" },
        { { "--seconds", "-", "-o", "a.wav" }, "--seconds" },
        { { "--seconds", ".", "-o", "a.wav" }, "--seconds" },
        { { "--seconds", "1e", "-o", "a.wav" }, "--seconds" },
        { { "--seconds", "1e39", "-o", "a.wav" }, "at most 3600" },
        { { "--tail", "2.5.1", "-o", "a.wav" }, "--tail" },
        { { "--param", "Bits=-", "-o", "a.wav" }, "needs a number, not \"-\"" },
        { { "--param", "Bits=1e", "-o", "a.wav" }, "needs a number, not \"1e\"" },
        { { "--tone", "1e400", "-o", "a.wav" }, "--tone" },
        { { "--tone", "30000", "-o", "a.wav" }, "below half the sample rate" },
    };

    for (auto& c : cases)
    {
        auto r = parseRenderOptions (c.args, cwd());
        // EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
        EXPECT_FALSE (r.ok()) << c.args.joinIntoString (" ");
        EXPECT_TRUE (r.error.contains (c.mentions)) << r.error;
        EXPECT_FALSE (r.error.containsChar ('\n')) << r.error;
    }
}

} // namespace renderOptionsTest

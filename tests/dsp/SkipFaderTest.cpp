/*
 * Checks how SkipFader hides a jump in playback: addFade takes the old position and its source,
 * and processFades then raises the new material in the block while adding the old material as it
 * dies away. Blocks of ones expose the fade-in gain, and blocks of zeros leave only the tail of
 * the old material. Both fades last 2000 samples unless setFadeLength changes that. addFade has to
 * come before the processFades call that renders the fade.
 */
#include "dsp/SkipFader.h"

#include <gtest/gtest.h>

namespace skipFaderTest
{
namespace
{
    // Treats -100 dB and below as silence, the level at which the fade-out ends.
    double dbToGain (double db) { return db <= -100.0 ? 0.0 : std::pow (10.0, db / 20.0); }

    /** A source whose every sample is distinct: channel 1 is channel 0 negated. */
    juce::AudioBuffer<float> rampSource (int length)
    {
        juce::AudioBuffer<float> b (2, length);
        for (int i = 0; i < length; ++i)
        {
            // A steadily rising value makes a read that is off by one sample visible, and the
            // negated second channel reveals swapped or mixed channels.
            b.setSample (0, i, 0.1f + 0.8f * (float) i / (float) length);
            b.setSample (1, i, -b.getSample (0, i));
        }
        return b;
    }

    juce::AudioBuffer<float> constantBlock (int channels, int length, float value)
    {
        juce::AudioBuffer<float> b (channels, length);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (b.getWritePointer (c), value, length);
        return b;
    }
}

TEST (SkipFader, FadeInRisesInEqualDbStepsFromMinus80AndLandsOnUnity)
{
    SkipFader fader;
    juce::AudioBuffer<float> noSource;
    // The empty source leaves no old material to add, so the block shows the fade-in alone.
    fader.addFade (0.0, noSource, 1.0f, 1.0f, 0);

    auto block = constantBlock (2, 2100, 1.0f);
    fader.processFades (block);

    // Sample k (from 0) is at -80 + 80 (k + 1) / 2000 dB; the 2000th is exactly 0 dB.
    for (int k : { 0, 1, 500, 1000, 1998 })
        EXPECT_NEAR (block.getSample (0, k), dbToGain (-80.0 + 80.0 * (k + 1) / 2000.0), 1e-6 * dbToGain (-80.0 + 80.0 * (k + 1) / 2000.0) + 1e-9) << k;

    EXPECT_NEAR (20.0 * std::log10 (block.getSample (0, 0)), -79.96, 1e-3);
    EXPECT_EQ (block.getSample (0, 1999), 1.0f);
    EXPECT_EQ (block.getSample (1, 2099), 1.0f);
}

TEST (SkipFader, FadeOutContinuesTheOldMaterialDownAStraightDbLine)
{
    const auto source = rampSource (5000);

    const struct { double position; float gain, speed; int offset; } cases[] = {
        { 100.0, 1.0f, 1.0f, 0 },
        { 100.0, 0.5f, 1.0f, 0 },     // starts at -6 dB
        { 250.0, 1.0f, 0.5f, 0 },     // half speed: every other value lies between two samples
        { 100.0, 1.0f, 1.0f, 37 },    // the jump happens 37 samples into the next block
    };

    for (const auto& c : cases)
    {
        SkipFader fader;
        fader.addFade (c.position, source, c.gain, c.speed, c.offset);

        auto block = constantBlock (2, 2100, 0.0f);
        fader.processFades (block);

        const auto startDb = 20.0 * std::log10 ((double) c.gain);
        for (int k : { 0, 1, 333, 1000, 1999 })
        {
            // The first value read lies one speed step past the position.
            const auto read = c.position + (k + 1) * (double) c.speed;
            const auto below = (int) std::floor (read);
            const auto fraction = read - below;
            const auto value = source.getSample (0, below) + fraction * (source.getSample (0, below + 1) - source.getSample (0, below));
            // The line runs from the starting gain to -100 dB at k = 2000. For a gain of 0.5 it
            // starts at -6.02 dB and reaches -53.01 dB at k = 1000.
            const auto expected = value * dbToGain (startDb + (-100.0 - startDb) * k / 2000.0);

            EXPECT_NEAR (block.getSample (0, k + c.offset), expected, 2e-5) << c.position << " " << c.speed << " k " << k;
            EXPECT_NEAR (block.getSample (1, k + c.offset), -expected, 2e-5);
        }

        for (int i = 0; i < c.offset; ++i)
            EXPECT_EQ (block.getSample (0, i), 0.0f);

        // What was played is gone from the ring: the next block brings nothing back.
        auto next = constantBlock (2, 2100, 0.0f);
        // The first block is 2100 long and the latest tail ends at 37 + 2000, so nothing may be
        // left to play here.
        fader.processFades (next);
        EXPECT_EQ (next.getMagnitude (0, next.getNumSamples()), 0.0f);
    }
}

TEST (SkipFader, UnrenderableFadesStillRestartTheFadeIn)
{
    const auto source = rampSource (1000);

    // Each case breaks one condition for a tail: too little source left, a position outside it, a
    // gain of about -86 dB, or almost no movement.
    const struct { double position; float gain, speed; const char* why; } cases[] = {
        { 970.0, 1.0f, 1.0f, "30 samples before the end" },
        { -1.0, 1.0f, 1.0f, "before the start" },
        { 1000.0, 1.0f, 1.0f, "at the end" },
        { 100.0, 0.00005f, 1.0f, "inaudible" },
        { 100.0, 1.0f, 0.0005f, "standing still" },
    };

    for (const auto& c : cases)
    {
        SkipFader fader;
        fader.addFade (c.position, source, c.gain, c.speed, 0);

        auto block = constantBlock (2, 2000, 1.0f);
        fader.processFades (block);

        EXPECT_NEAR (block.getSample (0, 0), dbToGain (-79.96), 1e-7) << c.why;
        EXPECT_EQ (block.getSample (0, 1999), 1.0f) << c.why;
        // Halfway through, a full-gain tail would stand near -50 dB, about 0.003 times the source
        // value and far above this tolerance.
        EXPECT_NEAR (block.getSample (0, 999), dbToGain (-40.0), 3e-6) << c.why;   // no tail on top of the ramp
    }
}

TEST (SkipFader, ZeroFadeLengthLeavesBlocksUnchanged)
{
    SkipFader fader;
    fader.setFadeLength (0);
    fader.addFade (10.0, rampSource (5000), 1.0f, 1.0f, 0);

    auto block = constantBlock (2, 512, 0.5f);
    fader.processFades (block);

    // With no fade length the fade-in must vanish too; otherwise the first sample would be close
    // to 0.
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (block.getSample (0, i), 0.5f);
}

} // namespace skipFaderTest

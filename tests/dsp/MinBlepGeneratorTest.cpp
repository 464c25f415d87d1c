/*
 * Checks a generator that smooths steps in a signal by adding a stretched, band-limited step table
 * after each one. The tests set a band limit, queue bleps whose offsets count from the start of
 * the next block, then let processBlock add the corrections to the samples in place. Some check
 * the table, its stretched length and the queue's limits directly. The sawtooth test instead
 * measures aliasing with a windowed spectrum, comparing runs with and without bleps.
 */
#include "dsp/MinBlepGenerator.h"

#include <juce_dsp/juce_dsp.h>
#include <gtest/gtest.h>

namespace minBlepGeneratorTest
{
namespace
{
    using Blep = MinBlepGenerator::BlepOffset;

    // A negative offset places the step that many samples into the next block; a positive one
    // means it is already that far along its table. The magnitude is the value before the step
    // minus the value after it.
    Blep blepAt (float offset, float magnitude)
    {
        Blep blep;
        blep.offset = offset;
        blep.magnitude = magnitude;
        return blep;
    }

    /** A sawtooth from -1 to 1 at a frequency that does not divide the rate, optionally with
        a blep at every wrap; returns the energy (dB) of everything that is not a harmonic. */
    double aliasEnergyDb (bool withBleps, float limitingFreq)
    {
        // 16384 samples make exactly 256 blocks of 64, so writing by block never passes the end of
        // the signal.
        constexpr int order = 14, length = 1 << order, block = 64;
        constexpr double rate = 44100.0, frequency = 1234.567;
        const auto increment = frequency / rate;

        MinBlepGenerator generator;
        generator.setLimitingFreq (limitingFreq);

        std::vector<float> signal ((size_t) length);
        double phase = 0.0;

        for (int start = 0; start < length; start += block)
        {
            for (int t = 0; t < block; ++t)
            {
                phase += increment;

                // At t = 0 the wrap may lie before this block: with phase / increment at 0.4 the
                // offset is +0.4, a step already under way.
                if (phase >= 1.0)
                {
                    phase -= 1.0;

                    // The wrap happened phase / increment samples before sample t; the saw
                    // falls by 2 there (earlier value minus later value).
                    if (withBleps)
                        generator.addBlep (blepAt ((float) -(t - phase / increment), 2.0f));
                }

                signal[(size_t) (start + t)] = (float) (2.0 * phase - 1.0);
            }

            // The block's bleps must be queued by now, because their offsets count from its first
            // sample.
            generator.processBlock (signal.data() + start, block);
        }

        // JUCE's frequency-only transform works in place and needs room for twice its size in
        // floats.
        std::vector<float> spectrum ((size_t) length * 2, 0.0f);

        for (int i = 0; i < length; ++i)
        {
            // A four-term Blackman-Harris window keeps the leakage of strong harmonics from being
            // counted as aliasing.
            const auto x = (double) i / (length - 1);
            const auto window = 0.35875 - 0.48829 * std::cos (juce::MathConstants<double>::twoPi * x)
                              + 0.14128 * std::cos (2 * juce::MathConstants<double>::twoPi * x)
                              - 0.01168 * std::cos (3 * juce::MathConstants<double>::twoPi * x);
            spectrum[(size_t) i] = (float) (signal[(size_t) i] * window);
        }

        juce::dsp::FFT fft (order);
        fft.performFrequencyOnlyForwardTransform (spectrum.data());

        double alias = 0.0;

        // Starting at bin 8 leaves out DC and its window lobe.
        for (int bin = 8; bin < length / 2; ++bin)
        {
            const auto f = bin * rate / length;
            const auto harmonic = std::round (f / frequency) * frequency;

            // Six bins, about 16 Hz, on either side of a harmonic cover its window lobe. The 18th
            // harmonic, 22222.2 Hz, folds to 21877.8 Hz, over 300 Hz from the nearest harmonic, so
            // it counts as alias.
            if (std::abs (f - harmonic) > 6 * rate / length)
                alias += (double) spectrum[(size_t) bin] * spectrum[(size_t) bin];
        }

        return 10.0 * std::log10 (alias);
    }
}

TEST (MinBlepGenerator, StepTableFallsFromOneToZero)
{
    const auto table = MinBlepGenerator::getMinBlepArray();

    ASSERT_EQ (table.size(), 161);
    EXPECT_FLOAT_EQ (table.getFirst(), 1.0f);
    EXPECT_EQ (table.getLast(), 0.0f) << "the tail fade ends at zero, not past it";

    for (auto v : table)
    {
        EXPECT_TRUE (std::isfinite (v));
        EXPECT_GT (v, -0.3f);
        EXPECT_LT (v, 1.3f);
    }

    // Minimum phase: the band-limited step (1 - table) does most of its rising early.
    EXPECT_GT (1.0f - table[60], 0.5f);
}

TEST (MinBlepGenerator, StretchedLengthFollowsTheBandLimit)
{
    struct Case { float limit; int length; };

    // The length is 161 / (4 × limit), cut to a whole number: 0.5 gives 80.5, so 80. The last two
    // cases show the limit held to 0.001 and 1: 40.25 / 0.001 is 40250.
    for (auto c : { Case { 0.25f, 161 }, Case { 0.5f, 80 }, Case { 1.0f, 40 }, Case { 0.0001f, 40250 }, Case { 7.0f, 40 } })
    {
        MinBlepGenerator generator;
        generator.setLimitingFreq (c.limit);
        EXPECT_EQ (generator.getStretchedLength(), c.length) << c.limit;
    }
}

TEST (MinBlepGenerator, BlepsCorrectTheAliasingOfASawtooth)
{
    for (float limit : { 0.5f, 1.0f })
    {
        const auto naive = aliasEnergyDb (false, limit);
        const auto corrected = aliasEnergyDb (true, limit);
        // The energies are not normalised, but both runs share the same scale, so it cancels in
        // the difference. 15 dB is about a thirtyfold drop.
        EXPECT_LT (corrected, naive - 15.0) << "band limit " << limit;
    }
}

TEST (MinBlepGenerator, StepLandsWhereItWasQueued)
{
    MinBlepGenerator generator;
    generator.setLimitingFreq (0.5f);
    generator.addBlep (blepAt (-5.0f, 2.0f));

    std::vector<float> samples (16, 0.0f);
    generator.processBlock (samples.data(), 16);

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (samples[(size_t) i], 0.0f);

    // The table starts at 1, so the first corrected sample takes the whole magnitude.
    EXPECT_FLOAT_EQ (samples[5], 2.0f);

    // Corrections are added to what the samples held.
    std::vector<float> more (16, 10.0f);
    MinBlepGenerator second;
    second.setLimitingFreq (0.5f);
    second.addBlep (blepAt (0.0f, 1.0f));
    second.processBlock (more.data(), 16);
    EXPECT_FLOAT_EQ (more[0], 11.0f);
}

TEST (MinBlepGenerator, AtMostElevenBlepsSound)
{
    MinBlepGenerator generator;
    generator.setLimitingFreq (0.5f);

    for (int i = 0; i < 12; ++i)
        generator.addBlep (blepAt (0.0f, 1.0f));

    // Taking the queue also empties it, which the isClear check below relies on.
    const auto queued = generator.getNextBleps();
    EXPECT_EQ (queued.size(), 11);
    EXPECT_FLOAT_EQ (queued.getFirst().scale, 4.0f) << "overSampling × limitingFreq";
    EXPECT_TRUE (generator.isClear());
}

TEST (MinBlepGenerator, BlepEndingExactlyAtTheBlockStaysOneMoreBlock)
{
    MinBlepGenerator generator;
    generator.setLimitingFreq (0.5f);
    const auto length = generator.getStretchedLength();
    // At this limit the length is 80, so the blep starts at 64 and the 16 samples bring it exactly
    // to its end.
    generator.addBlep (blepAt ((float) (length - 16), 1.0f));

    std::vector<float> samples (16, 0.0f);
    generator.processBlock (samples.data(), 16);
    EXPECT_NE (samples[0], 0.0f);
    EXPECT_FALSE (generator.isClear());

    // processBlock adds to the buffer, so it must be zeroed for the second block's own output to
    // show.
    std::fill (samples.begin(), samples.end(), 0.0f);
    generator.processBlock (samples.data(), 16);
    EXPECT_EQ (*std::max_element (samples.begin(), samples.end()), 0.0f);
    EXPECT_EQ (*std::min_element (samples.begin(), samples.end()), 0.0f);
    EXPECT_TRUE (generator.isClear());
}

TEST (MinBlepGenerator, EveryBlepRunsOutWithinTheStretchedTable)
{
    MinBlepGenerator generator;
    generator.setLimitingFreq (0.3f);
    const auto length = generator.getStretchedLength();

    generator.addBlep (blepAt (-3.5f, 1.0f));
    generator.addBlep (blepAt (-40.25f, -0.5f));

    std::vector<float> samples (32, 0.0f);
    int processed = 0;

    // The cap on processed samples ends the loop even if a blep never runs out, so the test fails
    // instead of hanging.
    while (! generator.isClear() && processed < 10 * length)
    {
        generator.processBlock (samples.data(), 32);
        processed += 32;
    }

    EXPECT_TRUE (generator.isClear());
    // The later blep starts about 40 samples in. The 64 allows two blocks of 32: one for rounding
    // up to whole blocks, one for a blep that lingers after its end.
    EXPECT_LE (processed, length + 40 + 64);
}

TEST (MinBlepGenerator, NothingRendersBeforeABandLimitOrAfterClear)
{
    MinBlepGenerator fresh;
    fresh.addBlep (blepAt (0.0f, 1.0f));

    std::vector<float> samples (16, 0.0f);
    fresh.processBlock (samples.data(), 16);
    EXPECT_EQ (*std::max_element (samples.begin(), samples.end()), 0.0f);

    MinBlepGenerator generator;
    generator.setLimitingFreq (0.5f);
    generator.addBlep (blepAt (0.0f, 1.0f));
    // The band limit is set here, so the silence below comes from clear and not from a missing
    // limit.
    generator.clear();
    EXPECT_TRUE (generator.isClear());

    generator.processBlock (samples.data(), 16);
    EXPECT_EQ (*std::max_element (samples.begin(), samples.end()), 0.0f);
}

} // namespace minBlepGeneratorTest

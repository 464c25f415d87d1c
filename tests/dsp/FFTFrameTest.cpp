/*
 * Checks the numbers an FFT_Frame computes against values worked out by hand or by a slower direct
 * formula. Statistics are tried on short lists and on a small spectrum. Two frames then go through
 * the steps in the order the change data needs: spectra, bin changes, the mel spectra of both, and
 * last the mel change. The cepstral test supplies its own mel values and so does not depend on
 * that chain.
 */
#include "dsp/FFT_Frame.h"

#include <gtest/gtest.h>

namespace fFTFrameTest
{
namespace
{
    juce::Array<float> values (std::initializer_list<float> list)
    {
        juce::Array<float> a;
        for (auto v : list)
            a.add (v);
        return a;
    }
}

TEST (FFT_Frame, FreshFrameIsEmptyAndSizedForItsResolution)
{
    FFT_Frame frame (2048);

    EXPECT_TRUE (frame.isEmpty);
    EXPECT_EQ (frame.timeData.size(), 4096);
    EXPECT_TRUE (std::all_of (frame.timeData.begin(), frame.timeData.end(), [] (float x) { return x == 0.0f; }));
    EXPECT_EQ (frame.spectrum.size(), 2048);
    EXPECT_EQ (frame.bins.size(), 2048);
    EXPECT_EQ (frame.magnitudeChange.size(), 1024);
    EXPECT_EQ (frame.melSpectrum.size(), 128);
    EXPECT_EQ (frame.mfcc.size(), 64);
}

TEST (FFT_Frame, GeneralStatistics)
{
    // One object serves all three calls, so each call has to overwrite what the one before left.
    FFT_Frame::FrameStats stats;

    // No values.
    EXPECT_EQ (FFT_Frame::refreshStats ({}, stats), -100.0f);
    EXPECT_EQ (stats.maximumIndex, -1.0f);
    EXPECT_EQ (stats.minimumIndex, -1.0f);
    EXPECT_EQ (stats.level, -100.0f);
    EXPECT_EQ (stats.positiveLevel, -100.0f);
    EXPECT_EQ (stats.sumInSpread, 0.0f);
    EXPECT_EQ (stats.energyInSpread, 0.0f);

    // Four ones.
    EXPECT_FLOAT_EQ (FFT_Frame::refreshStats (values ({ 1, 1, 1, 1 }), stats), 0.0f);
    EXPECT_FLOAT_EQ (stats.sum, 4.0f);
    EXPECT_FLOAT_EQ (stats.maximum, 1.0f);
    EXPECT_EQ (stats.maximumIndex, 0.0f);
    EXPECT_FLOAT_EQ (stats.minimum, 1.0f);
    EXPECT_EQ (stats.minimumIndex, 0.0f);
    EXPECT_FLOAT_EQ (stats.norm, 2.0f);
    // The level is 20 log10 (2 * norm / count): here 2 * 2 / 4 = 1, which is 0 dB.
    EXPECT_NEAR (stats.level, 0.0f, 1.0e-5f);
    EXPECT_FLOAT_EQ (stats.variance, 0.0f);
    EXPECT_FLOAT_EQ (stats.centre, 1.5f);
    EXPECT_FLOAT_EQ (stats.spread, 1.0f);

    // Mixed signs and a zero (worked out by hand).
    FFT_Frame::refreshStats (values ({ 3, -1, 0, 2 }), stats);
    EXPECT_FLOAT_EQ (stats.sum, 4.0f);
    EXPECT_FLOAT_EQ (stats.maximum, 3.0f);
    EXPECT_EQ (stats.maximumIndex, 0.0f);
    EXPECT_FLOAT_EQ (stats.minimum, -1.0f);
    EXPECT_EQ (stats.minimumIndex, 1.0f);
    EXPECT_FLOAT_EQ (stats.energy, 14.0f);
    EXPECT_NEAR (stats.level, 20.0 * std::log10 (2.0 * std::sqrt (14.0) / 4.0), 1.0e-4);
    // Only the positive values count: 9 + 4 = 13.
    EXPECT_NEAR (stats.positiveLevel, 20.0 * std::log10 (2.0 * std::sqrt (13.0) / 4.0), 1.0e-4);
    EXPECT_FLOAT_EQ (stats.variance, 2.5f);
    // Positions are weighted by absolute value: (3 * 0 + 1 * 1 + 2 * 3) / 6. The spread is the
    // mean distance from there with the same weights.
    EXPECT_NEAR (stats.centre, 7.0 / 6.0, 1.0e-6);
    EXPECT_NEAR (stats.spread, 11.0 / 9.0, 1.0e-6);
    // Centre minus and plus spread runs from about -0.06 to 2.39, so indices 0 to 2 count: 3 - 1 +
    // 0 = 2, and 9 + 1 = 10 for the energy.
    EXPECT_FLOAT_EQ (stats.sumInSpread, 2.0f);
    EXPECT_FLOAT_EQ (stats.energyInSpread, 10.0f);
    EXPECT_NEAR (stats.energyCentre, 13.0 / 14.0, 1.0e-6);
    EXPECT_NEAR (stats.energySpread, (9.0 * 13.0 / 14.0 + 1.0 / 14.0 + 4.0 * 29.0 / 14.0) / 14.0, 1.0e-5);
    EXPECT_EQ (stats.flatness, -100.0f);   // a zero power
    // The distances from the mean of 1 are 2, 2, 1 and 1, together 6, divided by the standard
    // deviation and the count.
    EXPECT_NEAR (stats.meanDeviation, 6.0 / std::sqrt (2.5) / 4.0, 1.0e-5);
}

TEST (FFT_Frame, SpectrumStatisticsAndQuartilePoints)
{
    FFT_Frame frame (8);
    juce::Array<std::complex<float>> spectrum;
    spectrum.insertMultiple (0, {}, 8);
    spectrum.set (0, { 1.0f, 0.0f });
    // Negative and purely imaginary, so it counts as 2 only if magnitudes are used.
    spectrum.set (2, { 0.0f, -2.0f });

    FFT_Frame::FrameStats stats;
    frame.refreshSpectrumStats (spectrum, stats);

    EXPECT_FLOAT_EQ (stats.sum, 3.0f);
    EXPECT_FLOAT_EQ (stats.energy, 5.0f);
    EXPECT_FLOAT_EQ (stats.norm, std::sqrt (5.0f));
    EXPECT_FLOAT_EQ (stats.maximum, 2.0f);
    EXPECT_EQ (stats.maximumIndex, 2.0f);
    // Averaged over four bins, half of the eight: 5 / 4 - (3 / 4) squared = 0.6875.
    EXPECT_FLOAT_EQ (stats.variance, 0.6875f);

    // The running sum passes a quarter of the norm at bin 0, which does not count, so at 1;
    // half at 2, three quarters at 3 and all of it at 4.
    EXPECT_EQ (stats.centre, 2.0f);
    EXPECT_EQ (stats.spread, 1.0f);
}

TEST (FFT_Frame, ChangesAgainstThePreviousFrame)
{
    constexpr int n = 64;
    juce::Random random (11);

    const auto randomSpectrum = [&random]
    {
        juce::Array<std::complex<float>> s;
        for (int i = 0; i < n; ++i)
            s.add ({ random.nextFloat() * 2.0f - 1.0f, random.nextFloat() * 2.0f - 1.0f });
        return s;
    };

    FFT_Frame previous (n), frame (n);
    previous.setSpectrum (randomSpectrum());
    frame.setSpectrum (randomSpectrum());
    frame.calculateChangeFrom (previous, 16);

    for (int i = 0; i < n / 2; ++i)
    {
        const auto& bin = frame.bins[i];
        EXPECT_FLOAT_EQ (bin.magnitude, std::abs (frame.spectrum[i]));
        EXPECT_FLOAT_EQ (bin.magnitudeChange, bin.magnitude - previous.bins[i].magnitude);
        // The phase difference is wrapped into one turn, so a small step backwards shows up just
        // below two pi.
        EXPECT_GE (bin.phaseChange, 0.0f);
        EXPECT_LT (bin.phaseChange, juce::MathConstants<float>::twoPi);
    }

    // Empty mel bands stay marked in the change.
    frame.calculateMelSpectrum (32, 44100.0f);
    previous.calculateMelSpectrum (32, 44100.0f);
    frame.calculateMelChange (previous);

    int emptyBands = 0;
    for (int b = 0; b < 32; ++b)
    {
        if (frame.melSpectrum[b] == -1.0f)
        {
            ++emptyBands;
            // A plain difference of two empty bands would be 0, which reads as no change.
            EXPECT_EQ (frame.melChange[b], -1.0f) << b;
        }
        else
        {
            EXPECT_FLOAT_EQ (frame.melChange[b], frame.melSpectrum[b] - previous.melSpectrum[b]) << b;
        }
    }

    // Without an empty band the marker branch above would go unchecked.
    EXPECT_GT (emptyBands, 0);
}

TEST (FFT_Frame, CepstralCoefficientsAreTwiceTheDctOfTheMelValues)
{
    FFT_Frame frame (2048);
    juce::Random random (5);

    juce::Array<float> mel;
    for (int b = 0; b < 128; ++b)
        mel.add (random.nextFloat());

    const juce::dsp::FFT transform (8);   // 256 points for 128 bands
    juce::Array<float> work;
    juce::Array<std::complex<float>> complexWork;
    frame.calculateMFCC (transform, mel, work, complexWork);

    // The sum for k = 0 would be positive for these mel values, yet the coefficient is held at 0,
    // so the comparison below starts at 1.
    EXPECT_EQ (frame.mfcc[0], 0.0f);

    for (int k = 1; k < 64; ++k)
    {
        double dct = 0.0;
        for (int i = 0; i < 128; ++i)
            dct += mel[i] * std::cos (juce::MathConstants<double>::pi * k * (2 * i + 1) / 256.0);

        EXPECT_NEAR (frame.mfcc[k], 2.0 * dct, 1.0e-3) << k;
    }

    EXPECT_EQ (frame.mfccOutliers.size(), 64);
}

} // namespace fFTFrameTest

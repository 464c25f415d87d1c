// What a frame derives beyond its spectrum: the onset, the zero-padded grain with its spectrum
// and the products of two grains, a second set of cepstral coefficients, copies and the median
// smoothing of the spectrum.

#include "dsp/FFTProcessor.h"
#include "dsp/FFT_Frame.h"

#include <gtest/gtest.h>

namespace fFTFrameGrainTest
{
namespace
{
    std::complex<float> delayPhasor (int bin, int delay, int size)
    {
        return std::polar (1.0f, -juce::MathConstants<float>::twoPi * (float) bin * (float) delay / (float) size);
    }

    /** A frame of resolution n whose time data is an impulse at index at. */
    std::unique_ptr<FFT_Frame> impulseFrame (int n, int at)
    {
        auto frame = std::make_unique<FFT_Frame> (n);
        juce::Array<float> data;
        data.insertMultiple (0, 0.0f, 2 * n);
        data.set (at, 1.0f);
        frame->setTimeData (data);
        return frame;
    }
}

TEST (FFT_Frame, SizesTheGrainOnsetAndSecondCoefficientSet)
{
    FFT_Frame frame (2048);

    EXPECT_EQ (frame.onsetEnvelope.size(), 4096);
    EXPECT_EQ (frame.grainData.size(), 8192);
    EXPECT_EQ (frame.grainSpectrum.size(), 4096);
    EXPECT_EQ (frame.grainConjugate.size(), 4096);
    EXPECT_EQ (frame.correlation.size(), 4096);
    EXPECT_EQ (frame.mfccB.size(), 64);
    EXPECT_FALSE (frame.grainBuilt);
    EXPECT_EQ (frame.onsetSample, 0);

    juce::Array<float> shorter;
    shorter.insertMultiple (0, 0.25f, 256);
    frame.setTimeData (shorter);
    EXPECT_EQ (frame.getResolution(), 128);
    EXPECT_FALSE (frame.isEmpty);
    EXPECT_EQ (frame.timeData[255], 0.25f);
}

TEST (FFT_Frame, TheOnsetIsTheStrongestRiseOfTheSmoothedLevel)
{
    FFT_Frame silent (256);
    silent.calculateOnsetSample();
    EXPECT_EQ (silent.onsetSample, 0);
    EXPECT_TRUE (std::all_of (silent.onsetEnvelope.begin(), silent.onsetEnvelope.end(), [] (float x) { return x == 0.0f; }));

    // A step to 0.5 at sample 100: the power average rises by 0.25 / 64 there, so the level by
    // 0.5 / 8, and by less at every later sample.
    FFT_Frame step (256);
    juce::Array<float> data;
    data.insertMultiple (0, 0.0f, 512);
    for (int i = 100; i < 512; ++i)
        data.set (i, 0.5f);
    step.setTimeData (data);
    step.calculateOnsetSample();

    EXPECT_EQ (step.onsetSample, 100);
    EXPECT_NEAR (step.onsetEnvelope[100], 0.0625f, 1e-6f);
    EXPECT_EQ (step.onsetEnvelope[99], 0.0f);
    EXPECT_LT (step.onsetEnvelope[101], step.onsetEnvelope[100]);
}

TEST (FFT_Frame, GrainProductsAreCorrelationAndConvolution)
{
    // Frames of 64 bins: grains of 256 samples, transformed whole by a 256-point engine.
    FFTProcessor engine;
    engine.setResolution (256);

    auto a = impulseFrame (64, 3);
    auto b = impulseFrame (64, 10);
    a->buildGrain (engine);
    b->buildGrain (engine);

    ASSERT_TRUE (a->grainBuilt);
    EXPECT_EQ (a->grainData[3], 1.0f);
    EXPECT_EQ (a->grainData[200], 0.0f);
    EXPECT_FLOAT_EQ (a->grainStats.timeSum, 1.0f);
    EXPECT_FLOAT_EQ (a->grainStats.timeEnergy, 1.0f);
    EXPECT_NEAR (a->grainStats.timeDeviation, std::sqrt ((1.0f - 1.0f / 256.0f) / 256.0f), 1e-6f);

    for (int k : { 0, 1, 17, 100 })
    {
        EXPECT_NEAR (std::abs (a->grainSpectrum[k] - delayPhasor (k, 3, 256)), 0.0f, 1e-5f) << k;
        EXPECT_NEAR (std::abs (a->grainConjugate[k] - std::conj (delayPhasor (k, 3, 256))), 0.0f, 1e-5f) << k;
    }

    // b lags a by 7 samples; convolved, the impulses add their delays.
    a->calculateCrossCorrelation (*b);
    for (int k : { 1, 17, 100 })
        EXPECT_NEAR (std::abs (a->correlation[k] - delayPhasor (k, 7, 256)), 0.0f, 1e-5f) << k;

    a->calculateConvolution (*b);
    for (int k : { 1, 17, 100 })
        EXPECT_NEAR (std::abs (a->correlation[k] - delayPhasor (k, 13, 256)), 0.0f, 1e-5f) << k;
}

TEST (FFT_Frame, MelCrossProductAndSecondCoefficientSet)
{
    FFT_Frame a (256), b (256);
    for (int i = 0; i < 128; ++i)
    {
        a.melChange.set (i, (float) i);
        b.melChange.set (i, i < 64 ? 2.0f : -1.0f);
    }

    juce::Array<std::complex<float>> product;
    a.calculateMelXCorrelation (b, product);
    ASSERT_EQ (product.size(), 128);
    EXPECT_EQ (product[10], std::complex<float> (20.0f, 0.0f));
    EXPECT_EQ (product[100], std::complex<float> (-100.0f, 0.0f));

    juce::dsp::FFT transform (8);
    juce::Array<float> work, melValues;
    juce::Array<std::complex<float>> complexWork;
    for (int i = 0; i < 128; ++i)
        melValues.add (std::cos (0.1f * (float) i));

    a.calculateMFCC (transform, melValues, work, complexWork, FFT_Frame::MfccSet::second);
    EXPECT_TRUE (std::all_of (a.mfcc.begin(), a.mfcc.end(), [] (float x) { return x == 0.0f; }));
    EXPECT_TRUE (std::any_of (a.mfccB.begin(), a.mfccB.end(), [] (float x) { return x != 0.0f; }));
    EXPECT_EQ (a.mfccBOutliers.size(), 64);
}

TEST (FFT_Frame, ACopyTakesTheOthersResolutionAndDerivedData)
{
    auto source = impulseFrame (128, 5);
    source->calculateOnsetSample();
    source->startFraction = 0.25f;
    source->melSpectrum.set (3, 7.0f);

    FFT_Frame copy (64);
    copy.copyFrom (*source);

    EXPECT_EQ (copy.getResolution(), 128);
    EXPECT_FALSE (copy.isEmpty);
    EXPECT_EQ (copy.timeData[5], 1.0f);
    EXPECT_EQ (copy.onsetSample, source->onsetSample);
    EXPECT_EQ (copy.startFraction, 0.25f);
    EXPECT_EQ (copy.melSpectrum[3], 7.0f);
}

TEST (FFT_Frame, TheMedianFilterRemovesALoneSpike)
{
    FFT_Frame frame (16);
    juce::Array<std::complex<float>> spectrum;
    for (int i = 0; i < 16; ++i)
        spectrum.add ({ i == 5 ? 10.0f : 1.0f, 0.0f });
    spectrum.set (0, { 3.0f, 0.0f });
    frame.setSpectrum (spectrum);

    frame.applyMedianFilter (2);

    EXPECT_EQ (frame.spectrum[5], std::complex<float> (1.0f, 0.0f));   // median of 1, 10, 1
    EXPECT_EQ (frame.spectrum[0], std::complex<float> (2.0f, 0.0f));   // two bins at the edge: their mean
    EXPECT_EQ (frame.bins[5].magnitude, 1.0f);
}

} // namespace fFTFrameGrainTest

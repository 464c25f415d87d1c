#include "dsp/ChebyshevWaveShaper.h"

#include <gtest/gtest.h>

namespace chebyshevWaveShaperTest
{
namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    /** A cosine of the amplitude on both channels, shaped block by block. */
    juce::AudioBuffer<float> shapeCosine (ChebyshevWaveShaper& shaper, double hz, float amplitude, int length, int block = blockSize)
    {
        juce::AudioBuffer<float> audio (2, length);
        for (int i = 0; i < length; ++i)
            for (int c = 0; c < 2; ++c)
                audio.setSample (c, i, amplitude * (float) std::cos (juce::MathConstants<double>::twoPi * hz * i / rate));

        for (int start = 0; start < length; start += block)
        {
            const auto n = juce::jmin (block, length - start);
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, start, n);
            shaper.processBlock (view);
        }

        return audio;
    }

    /** Amplitude of the component at hz over [start, start + count) of channel 0, by
        correlation with a cosine and a sine; count must hold whole cycles. */
    double amplitudeAt (const juce::AudioBuffer<float>& b, double hz, int start, int count)
    {
        double re = 0.0, im = 0.0;
        for (int i = start; i < start + count; ++i)
        {
            const auto angle = juce::MathConstants<double>::twoPi * hz * i / rate;
            re += b.getSample (0, i) * std::cos (angle);
            im += b.getSample (0, i) * std::sin (angle);
        }

        return 2.0 * std::hypot (re, im) / count;
    }
}

TEST (ChebyshevWaveShaper, AFullScaleCosineBecomesItsHarmonic)
{
    // 375 Hz is 128 samples a cycle: the window holds whole cycles of every harmonic.
    constexpr double f0 = 375.0;

    const struct { int order; double dc, h1, h2, h3, h4, h5; } cases[] = {
        { 2,  1.0, 0.0, 1.0, 0.0, 0.0, 0.0 },   // 2 cos² = 1 + cos 2θ
        { 3,  0.0, 0.0, 0.0, 1.0, 0.0, 0.0 },
        { 4, -1.0, 0.0, 0.0, 0.0, 1.0, 0.0 },   // T4 without its +1
        { 5,  0.0, 0.0, 0.0, 0.0, 0.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        ChebyshevWaveShaper shaper;
        shaper.setSampleRate ((int) rate, blockSize);
        shaper.setOrder (c.order);

        const auto out = shapeCosine (shaper, f0, 1.0f, 8192);
        const double expected[] { c.dc, c.h1, c.h2, c.h3, c.h4, c.h5 };

        double mean = 0.0;
        for (int i = 4096; i < 8192; ++i)
            mean += out.getSample (0, i) / 4096.0;
        EXPECT_NEAR (mean, expected[0], 0.02) << "order " << c.order;

        for (int h = 1; h <= 5; ++h)
            EXPECT_NEAR (amplitudeAt (out, h * f0, 4096, 4096), expected[h], 0.02) << "order " << c.order << " harmonic " << h;
    }
}

TEST (ChebyshevWaveShaper, HarmonicsAboveNyquistAreRemovedNotFolded)
{
    // The third harmonic of 9 kHz lies at 27 kHz, above the 24 kHz limit: folded back it
    // would sound at 21 kHz at nearly full scale. The fifth of 7 kHz (35 kHz) would fold to
    // 13 kHz.
    const struct { double hz; int order; double foldedHz; } cases[] = { { 9000.0, 3, 21000.0 }, { 7000.0, 5, 13000.0 } };

    for (const auto& c : cases)
    {
        ChebyshevWaveShaper shaper;
        shaper.setSampleRate ((int) rate, blockSize);
        shaper.setOrder (c.order);

        const auto out = shapeCosine (shaper, c.hz, 1.0f, 16384);
        EXPECT_LT (amplitudeAt (out, c.foldedHz, 8192, 8000), 0.003) << c.hz;   // below -50 dB
    }
}

TEST (ChebyshevWaveShaper, OnlyOrdersTwoToFiveShapeAndSilenceStaysSilent)
{
    for (int order : { 0, 1, 6, -2 })
    {
        ChebyshevWaveShaper shaper;
        shaper.setSampleRate ((int) rate, blockSize);
        shaper.setOrder (order);

        juce::AudioBuffer<float> reference (2, 1000);
        for (int i = 0; i < 1000; ++i)
            for (int c = 0; c < 2; ++c)
                reference.setSample (c, i, 0.7f * (float) std::sin (i * 0.05));

        auto block = reference;
        shaper.processBlock (block);

        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (block.getSample (0, i), reference.getSample (0, i)) << "order " << order;
    }

    for (int order = 2; order <= 5; ++order)
    {
        ChebyshevWaveShaper shaper;
        shaper.setSampleRate ((int) rate, blockSize);
        shaper.setOrder (order);

        juce::AudioBuffer<float> silence (2, blockSize);
        for (int b = 0; b < 4; ++b)
        {
            silence.clear();
            shaper.processBlock (silence);
            EXPECT_EQ (silence.getMagnitude (0, blockSize), 0.0f) << "order " << order;
        }
    }
}

TEST (ChebyshevWaveShaper, OutputDoesNotDependOnHowTheAudioIsCutIntoBlocks)
{
    ChebyshevWaveShaper whole, pieces;
    for (auto* s : { &whole, &pieces })
    {
        s->setSampleRate ((int) rate, 4096);
        s->setOrder (3);
    }

    const auto a = shapeCosine (whole, 440.0, 0.8f, 4096, 4096);
    const auto b = shapeCosine (pieces, 440.0, 0.8f, 4096, 100);   // 40 blocks of 100 and one of 96

    for (int i = 0; i < 4096; ++i)
        ASSERT_NEAR (a.getSample (1, i), b.getSample (1, i), 1e-6f) << i;
}

} // namespace chebyshevWaveShaperTest

#include "dsp/FFTProcessor.h"
#include "dsp/PackedRealFFT.h"
#include "DspTestSignals.h"
#include "FFTTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

// The views' spectrum takes a half-size transform, magnitudes once per bin and a kept table of
// band weights; these check it against the straightforward computation: JUCE's full real
// transform of the windowed samples reduced by FFTProcessor::buildMelSpec.
namespace melSpectrumTest
{
namespace
{
    struct Signal
    {
        const char* name;
        std::function<float (int index, int size, double rate)> sample;
    };

    const Signal signals[] {
        { "sine at a bin centre", [] (int i, int n, double r) { return (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * (100.0 * r / n) * i / r)); } },
        { "sine between bins",    [] (int i, int n, double r) { return (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * (100.5 * r / n) * i / r)); } },
        { "noise",                [] (int i, int, double)     { return (float) ((juce::uint32) (i * 2654435761u) >> 8) / 16777216.0f - 0.5f; } },
        { "silence",              [] (int, int, double)       { return 0.0f; } },
        { "DC",                   [] (int, int, double)       { return 0.25f; } },
    };

    std::vector<float> render (const Signal& signal, int size, double rate)
    {
        std::vector<float> out ((size_t) size);
        for (int i = 0; i < size; ++i)
            out[(size_t) i] = signal.sample (i, size, rate);
        return out;
    }

    /** The bands as the engine computed them before it kept tables: window, JUCE's full real
        transform, buildMelSpec. */
    std::vector<float> referenceBands (const std::vector<float>& samples, int numBands, float rate, bool logScale)
    {
        const auto n = (int) samples.size();
        juce::dsp::FFT fft (juce::findHighestSetBit ((juce::uint32) n));
        std::vector<float> work ((size_t) (2 * n), 0.0f);

        for (int i = 0; i < n; ++i)
            work[(size_t) i] = samples[(size_t) i] * 0.5f * (1.0f - std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) n));

        fft.performRealOnlyForwardTransform (work.data(), true);

        juce::Array<std::complex<float>> spectrum;
        spectrum.insertMultiple (0, {}, n);
        std::memcpy (reinterpret_cast<float*> (spectrum.getRawDataPointer()), work.data(), sizeof (float) * work.size());

        std::vector<float> bands ((size_t) numBands);
        FFTProcessor::buildMelSpec (spectrum, bands.data(), numBands, rate, nullptr, logScale);
        return bands;
    }

    /** The engine's own block, without the framework's fades around it, so that the feed
        holds exactly these samples. */
    void feed (FFTProcessor& engine, const std::vector<float>& samples)
    {
        juce::MidiBuffer midi;

        for (size_t start = 0; start < samples.size(); start += 512)
        {
            juce::AudioBuffer<float> block (2, 512);
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, samples.data() + start, 512);
            engine.processBlock_internal (block, midi);
        }
    }

    /** Bands agree where both have bins; a band without bins is -1 in both. The error allowed is
        float rounding of the transform, which is relative to its largest possible bin (the sum
        of the windowed samples' sizes): quiet bands carry the error of loud ones. */
    void expectSameBands (const float* got, const std::vector<float>& expected, const std::vector<float>& samples,
                          const std::string& label)
    {
        const auto n = (int) samples.size();
        double largestBin = 0.0;
        for (int i = 0; i < n; ++i)
            largestBin += std::abs (samples[(size_t) i]) * 0.5 * (1.0 - std::cos (juce::MathConstants<double>::twoPi * i / n));

        for (size_t b = 0; b < expected.size(); ++b)
        {
            if (expected[b] == -1.0f)
                ASSERT_EQ (got[b], -1.0f) << label << ", band " << b;
            else
                ASSERT_NEAR (got[b], expected[b], 2.0e-6 * largestBin + 1.0e-5 * std::abs (expected[b])) << label << ", band " << b;
        }
    }
}

//==============================================================================
TEST (PackedRealFFT, MatchesAPlainDFTOfTheWindowedSamples)
{
    for (const auto n : { 2, 4, 8, 64, 1024 })
    {
        PackedRealFFT fft (n);
        ASSERT_EQ (fft.getSize(), n);

        std::vector<float> window ((size_t) n);
        for (int i = 0; i < n; ++i)
            window[(size_t) i] = 0.5f + 0.5f * (float) i / (float) n;

        for (const auto& signal : signals)
        {
            const auto samples = render (signal, n, 48000.0);
            std::vector<std::complex<float>> bins ((size_t) (n / 2 + 1));

            for (const auto windowed : { false, true })
            {
                fft.forward (samples.data(), windowed ? window.data() : nullptr, bins.data());

                std::vector<double> input ((size_t) n);
                double scale = 1.0;
                for (int i = 0; i < n; ++i)
                {
                    input[(size_t) i] = (double) samples[(size_t) i] * (windowed ? (double) window[(size_t) i] : 1.0);
                    scale += std::abs (input[(size_t) i]);
                }

                for (int k = 0; k <= n / 2; ++k)
                {
                    const auto reference = dsptest::dftAt (input.data(), n, (double) k, (double) n);
                    ASSERT_NEAR (bins[(size_t) k].real(), reference.real(), 1.0e-6 * scale) << n << " " << signal.name << " bin " << k;
                    ASSERT_NEAR (bins[(size_t) k].imag(), reference.imag(), 1.0e-6 * scale) << n << " " << signal.name << " bin " << k;
                }
            }
        }
    }
}

TEST (MelSpectrum, ViewsSpectrumMatchesTheStraightforwardComputation)
{
    ffttest::SharedTransport transport;

    // One engine per size, queried at changing rates and band counts, so a kept band table
    // that missed a change would show.
    for (const auto size : { 1024, 4096 })
    {
        FFTProcessor engine;
        engine.setResolution (size);
        engine.prepareToPlay (44100.0, 512);

        for (const auto numBands : { 16, 256, 700 })
        {
            for (const auto rate : { 44100.0, 96000.0, 22050.0 })
            {
                transport.shared->setDeviceSetup (rate, 512);

                for (const auto& signal : signals)
                {
                    for (const auto logScale : { true, false })
                    {
                        const auto samples = render (signal, size, rate);
                        feed (engine, samples);

                        const auto label = std::to_string (size) + " points, " + std::to_string ((int) rate) + " Hz, "
                                         + std::to_string (numBands) + " bands, " + signal.name + (logScale ? ", log" : ", linear");
                        expectSameBands (engine.getMelSpectrum (numBands, logScale),
                                         referenceBands (samples, numBands, (float) rate, logScale), samples, label);
                    }
                }
            }
        }
    }
}

TEST (MelSpectrum, DifferenceSpectrumMatchesTheStraightforwardComputation)
{
    ffttest::SharedTransport transport;
    constexpr int size = 2048, numBands = 128;

    FFTProcessor engine;
    engine.setResolution (size);
    engine.prepareToPlay (44100.0, 512);

    // Input noise and an output of a sine plus half of it: every band changes.
    const auto input = render (signals[2], size, 44100.0);
    auto output = render (signals[1], size, 44100.0);
    for (size_t i = 0; i < output.size(); ++i)
        output[i] += 0.5f * input[i];

    juce::AudioBuffer<float> in (1, size), out (1, size);
    in.copyFrom (0, 0, input.data(), size);
    out.copyFrom (0, 0, output.data(), size);
    engine.process_difference (in, out);

    const auto* got = engine.getMelDiffSpec (numBands);
    const auto first = referenceBands (input, numBands, 44100.0f, false);
    const auto second = referenceBands (output, numBands, 44100.0f, false);

    for (int b = 0; b < numBands; ++b)
    {
        if (second[(size_t) b] == -1.0f)
        {
            EXPECT_EQ (got[b], 0.0f) << b;
            continue;
        }

        const auto change = std::log10 (1.0f + std::abs (second[(size_t) b] - first[(size_t) b]));
        EXPECT_NEAR (got[b], second[(size_t) b] < first[(size_t) b] ? -change : change, 1.0e-4f) << b;
    }
}
}

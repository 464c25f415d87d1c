#include "dsp/MultiBandEQProcessor.h"
#include "framework/InternalPluginType.h"

#include "EffectTestSupport.h"
#include "FFTTestSupport.h"
#include "RbjReference.h"

namespace multiBandEQTest
{
namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480;

    using Bands = std::array<std::vector<float>, MultiBandEQProcessor::numBands>;

    /** Each band's impulse response (channel 0) from the splitter, once its glides settled. */
    Bands bandResponses (MultiBandEQProcessor& eq, int length = 16384)
    {
        MultiBandEQProcessor::BandBuffers bands;
        juce::AudioBuffer<float> input (2, blockSize);

        // Each call starts a control block, which moves the glides on by one.
        for (int b = 0; b < 400; ++b)
        {
            input.clear();
            eq.splitIntoBands (input, bands, 0);
        }

        Bands responses;
        for (auto& r : responses)
            r.assign ((size_t) length, 0.0f);

        for (int start = 0; start < length; start += blockSize)
        {
            input.clear();
            if (start == 0)
                for (int c = 0; c < 2; ++c)
                    input.setSample (c, 0, 1.0f);

            eq.splitIntoBands (input, bands, 0);

            for (size_t k = 0; k < responses.size(); ++k)
                for (int i = 0; i < blockSize && start + i < length; ++i)
                    responses[k][(size_t) (start + i)] = bands[k].getSample (0, i);
        }

        return responses;
    }

    /** The four bands as Linkwitz-Riley theory has them: each low band also takes the all-pass
        of every crossover above it. */
    std::array<std::complex<double>, 4> expectedBands (double f, double lo, double hi)
    {
        const auto mid = std::sqrt (lo * hi);
        const auto ap = [f] (double at) { return rbj::allPass (rate, at, M_SQRT1_2).at (f, rate); };
        const auto lp = [f] (double at) { return rbj::lr4LowPass (f, rate, at); };
        const auto hp = [f] (double at) { return rbj::lr4HighPass (f, rate, at); };

        return { lp (lo) * ap (mid) * ap (hi),
                 hp (lo) * lp (mid) * ap (hi),
                 hp (lo) * hp (mid) * lp (hi),
                 hp (lo) * hp (mid) * hp (hi) };
    }

    MidiParam& param (MultiBandEQProcessor& eq, int index) { return *eq.getControlParameter (index); }

    double sineThrough (MultiBandEQProcessor& eq, double f)
    {
        const auto out = effecttest::render (eq, effecttest::tones ({ f }, 0.5, 24000, rate), blockSize);
        return effecttest::amplitudeAt (out, 0, f, rate, 4800) / 0.5;
    }
}

TEST (MultiBandEQ, ParametersComeInTheOrderEmbeddersAddressThem)
{
    MultiBandEQProcessor eq;
    EXPECT_EQ (eq.pluginId, MULTIBAND_EQ_TYPE);
    EXPECT_FALSE (eq.loadsDefaultPreset);

    const struct { const char* id; const char* name; float lo, hi, value; } expected[] {
        { "Mix", "Mix", 0.0f, 100.0f, 100.0f },
        { "Low", "Low", -80.0f, 6.0f, 0.0f },    { "Mid", "Mid", -80.0f, 6.0f, 0.0f },
        { "MidHi", "Mid Hi", -80.0f, 6.0f, 0.0f }, { "Hi", "Hi", -80.0f, 6.0f, 0.0f },
        { "FreqLo", "Freq Lo", 20.0f, 20000.0f, 200.0f }, { "FreqHi", "Freq Hi", 20.0f, 20000.0f, 8000.0f },
    };

    ASSERT_EQ (eq.getParameters().size(), 7);

    for (int i = 0; i < 7; ++i)
    {
        const auto& e = expected[i];
        auto& p = param (eq, i);
        EXPECT_EQ (p.getId().toString(), e.id) << i;
        EXPECT_EQ (p.getName(), e.name) << i;
        EXPECT_FLOAT_EQ (p.getMaxRange().start, e.lo) << i;
        EXPECT_FLOAT_EQ (p.getMaxRange().end, e.hi) << i;
        EXPECT_NEAR (p.getParamValue(), e.value, 0.01f) << i;
    }

    // 0 dB sits at mid travel of the gains, and is what they reset to.
    EXPECT_NEAR (param (eq, MultiBandEQProcessor::lowIndex).getDefaultValue(), 0.5f, 1.0e-4f);
    EXPECT_EQ (param (eq, MultiBandEQProcessor::mixIndex).getParam(), eq.mixParam.getParam());
}

TEST (MultiBandEQ, SplitsIntoLinkwitzRileyBandsThatAddUpFlat)
{
    ffttest::SharedTransport transport;
    MultiBandEQProcessor eq;
    eq.prepareToPlay (rate, blockSize);

    const auto responses = bandResponses (eq);

    for (const auto f : { 30.0, 200.0, 700.0, 1264.9, 3000.0, 8000.0, 16000.0 })
    {
        const auto expected = expectedBands (f, 200.0, 8000.0);
        std::complex<double> sum;

        for (size_t k = 0; k < 4; ++k)
        {
            const auto measured = effecttest::responseAt (responses[k], f, rate);
            EXPECT_LT (std::abs (measured - expected[k]), 2.0e-4) << "band " << k << " at " << f << " Hz";
            sum += measured;
        }

        EXPECT_NEAR (effecttest::dB (std::abs (sum)), 0.0, 0.005) << f << " Hz";
    }

    // Each crossover halves both of its bands (-6 dB), where they meet in phase.
    for (const auto& [band, f] : { std::pair { 0, 200.0 }, std::pair { 1, 200.0 }, std::pair { 2, 8000.0 }, std::pair { 3, 8000.0 } })
        EXPECT_NEAR (effecttest::dB (std::abs (effecttest::responseAt (responses[(size_t) band], f, rate))), -6.02, 0.02);
}

TEST (MultiBandEQ, EachBandTakesItsGain)
{
    ffttest::SharedTransport transport;
    MultiBandEQProcessor eq;
    eq.prepareToPlay (rate, blockSize);

    // At 0 dB everywhere the sum passes every frequency whole.
    for (const auto f : { 100.0, 1000.0, 5000.0, 15000.0 })
        EXPECT_NEAR (effecttest::dB (sineThrough (eq, f)), 0.0, 0.02) << f;

    // The bottom of the range is 0.0001 (-80 dB), not silence.
    const float gains[] { -80.0f, -6.0f, 6.0f, -20.0f };
    for (int k = 0; k < 4; ++k)
        param (eq, MultiBandEQProcessor::lowIndex + k).setParamValue (gains[k]);

    for (const auto f : { 60.0, 400.0, 1264.9, 3000.0, 12000.0 })
    {
        const auto bands = expectedBands (f, 200.0, 8000.0);
        std::complex<double> expected;
        for (size_t k = 0; k < 4; ++k)
            expected += std::pow (10.0, gains[k] / 20.0) * bands[k];

        EXPECT_NEAR (effecttest::dB (sineThrough (eq, f)), effecttest::dB (std::abs (expected)), 0.05) << f;
    }
}

TEST (MultiBandEQ, CrossoversGlideToNewFrequencies)
{
    ffttest::SharedTransport transport;
    MultiBandEQProcessor eq;
    eq.prepareToPlay (rate, blockSize);

    for (int k = 1; k < 4; ++k)
        param (eq, MultiBandEQProcessor::lowIndex + k).setParamValue (-80.0f);

    // The low band alone: 1 kHz lies far above its 200 Hz edge.
    const auto before = effecttest::dB (sineThrough (eq, 1000.0));
    EXPECT_LT (before, -50.0);

    // Moved to 2 kHz, the edge glides there over 50 ms instead of jumping: one block later
    // 1 kHz is still cut, and once it has arrived 2 kHz lies at the edge (-6 dB).
    param (eq, MultiBandEQProcessor::freqLoIndex).setParamValue (2000.0f);
    const auto tone = effecttest::tones ({ 1000.0 }, 0.5, blockSize, rate);
    const auto firstBlock = effecttest::render (eq, tone, blockSize);
    EXPECT_LT (effecttest::amplitudeAt (firstBlock, 0, 1000.0, rate, blockSize), 0.5 * 0.1);

    EXPECT_NEAR (effecttest::dB (sineThrough (eq, 2000.0)), -6.0, 0.1);
}

TEST (MultiBandEQ, MonoAndEmptyBlocks)
{
    ffttest::SharedTransport transport;
    MultiBandEQProcessor eq;
    eq.prepareToPlay (rate, blockSize);
    effecttest::settle (eq, rate, blockSize);

    // A mono block is split from its own channel and comes back whole.
    juce::MidiBuffer midi;
    auto mono = effecttest::tones ({ 1000.0 }, 0.5, blockSize * 20, rate);
    mono.setSize (1, mono.getNumSamples(), true);
    for (int start = 0; start < mono.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (mono.getArrayOfWritePointers(), 1, start, blockSize);
        eq.processBlock_internal (block, midi);
    }
    EXPECT_NEAR (effecttest::amplitudeAt (mono, 0, 1000.0, rate, 4800), 0.5, 0.005);

    juce::AudioBuffer<float> empty (2, 0);
    eq.processBlock_internal (empty, midi);
}

} // namespace multiBandEQTest

#include "dsp/GraphicEQProcessor.h"
#include "framework/InternalPluginType.h"

#include "EffectTestSupport.h"
#include "FFTTestSupport.h"
#include "RbjReference.h"

#include <limits>

namespace graphicEQTest
{
namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480;

    /** The upper edge of band k of n: the mel scale's frequency at (k + 1) / n. */
    double edge (int k, int n)
    {
        const auto melLo = 2595.0 * std::log10 (1.0 + 20.0 / 700.0), melHi = 2595.0 * std::log10 (1.0 + 20000.0 / 700.0);
        const auto m = melLo + std::pow ((k + 1.0) / n, 1.0 / 0.4557709) * (melHi - melLo);
        return 700.0 * (std::pow (10.0, m / 2595.0) - 1.0);
    }

    MidiParam& param (GraphicEQProcessor& eq, int index) { return *eq.getControlParameter (index); }
}

TEST (GraphicEQ, BandsAreNamedAfterTheirUpperEdge)
{
    GraphicEQProcessor eq;
    EXPECT_EQ (eq.getName(), "Graphic Equalizer");
    EXPECT_EQ (eq.pluginId, GRAPHIC_EQ_TYPE);
    ASSERT_EQ (eq.getNumBands(), 31);
    ASSERT_EQ (eq.getParameters().size(), 33);

    const struct { int band; const char* shown; const char* id; } rows[] {
        { 0, "Freq 21", "0Band21" },       { 1, "Freq 25", "1Band25" },          { 8, "Freq 199", "8Band199" },
        { 16, "Freq 1068", "16Band1068" }, { 29, "Freq 15695", "29Band15695" }, { 30, "Freq 20000", "30Band20000" },
    };

    for (const auto& row : rows)
    {
        auto& p = param (eq, GraphicEQProcessor::firstBandIndex + row.band);
        EXPECT_EQ (p.getName(), row.shown);
        EXPECT_EQ (p.getId().toString(), row.id);
        EXPECT_FLOAT_EQ (p.getMaxRange().start, -100.0f);
        EXPECT_FLOAT_EQ (p.getMaxRange().end, 20.0f);
        EXPECT_FLOAT_EQ (p.getParamValue(), 0.0f);
        EXPECT_NEAR (p.getDefaultValue(), 0.5f, 1.0e-4f);   // 0 dB at mid travel
    }

    auto& q = param (eq, GraphicEQProcessor::qIndex);
    EXPECT_EQ (q.getName(), "Q");
    EXPECT_NEAR (q.getParamValue(), 0.70710677f, 1.0e-5f);
    EXPECT_NEAR (q.getValue(), 0.5f, 1.0e-4f);
    EXPECT_NEAR (q.getDefaultValue(), 0.5f, 1.0e-4f);
    EXPECT_EQ (param (eq, GraphicEQProcessor::mixIndex).getParam(), eq.mixParam.getParam());
}

TEST (GraphicEQ, AtZeroDecibelsTheBandsAddUpToAFlatResponse)
{
    ffttest::SharedTransport transport;

    const struct { double rate; float q; } cases[] { { 48000.0, 0.70710677f }, { 44100.0, 0.70710677f },
                                                     { 96000.0, 0.70710677f }, { 48000.0, 0.1f }, { 48000.0, 20.0f } };
    for (const auto& c : cases)
    {
        GraphicEQProcessor eq;
        param (eq, GraphicEQProcessor::qIndex).setParamValue (c.q);
        eq.prepareToPlay (c.rate, blockSize);
        effecttest::settle (eq, c.rate, blockSize, 0.1);

        const auto h = effecttest::impulseResponse (eq, 65536, blockSize);

        // Every sixth of an octave from 20 Hz to 20 kHz, and at each band edge.
        std::vector<double> frequencies;
        for (auto f = 20.0; f <= 20000.0; f *= std::pow (2.0, 1.0 / 6.0))
            frequencies.push_back (f);
        for (int k = 0; k < 30; ++k)
            frequencies.push_back (edge (k, 31));

        for (const auto f : frequencies)
            EXPECT_NEAR (effecttest::dB (std::abs (effecttest::responseAt (h, f, c.rate))), 0.0, 0.5)
                << f << " Hz at " << c.rate << " Hz, Q " << c.q;
    }
}

TEST (GraphicEQ, EachBandIsTheInputBetweenItsEdges)
{
    ffttest::SharedTransport transport;
    constexpr int n = 31;

    // Crossover j: a low side of two low-pass sections, a high side of its all-pass minus the
    // low side; band k is the low side of crossover k after the high sides below it, and
    // passes the all-passes of the crossovers above it.
    const auto expected = [&] (int k, double q, double f)
    {
        std::complex<double> band (1.0);
        for (int j = 0; j < n - 1; ++j)
        {
            const auto low = std::pow (rbj::lowPass (rate, edge (j, n), q).at (f, rate), 2.0);
            const auto allPass = rbj::allPass (rate, edge (j, n), q).at (f, rate);
            band *= j < k ? allPass - low : (j == k ? low : allPass);
        }
        return std::abs (band);
    };

    for (const auto q : { 0.70710677f, 3.0f })
    {
        for (const auto k : { 0, 15, 30 })
        {
            GraphicEQProcessor eq;
            for (int b = 0; b < n; ++b)
                if (b != k)
                    param (eq, GraphicEQProcessor::firstBandIndex + b).setParamValue (-100.0f);

            eq.prepareToPlay (rate, blockSize);
            effecttest::settle (eq, rate, blockSize, 0.1);

            // A new Q takes effect from the next block on.
            param (eq, GraphicEQProcessor::qIndex).setParamValue (q);
            const auto h = effecttest::impulseResponse (eq, 65536, blockSize);
            const auto crossoverQ = GraphicEQProcessor::crossoverQ (q);

            const auto lower = k > 0 ? edge (k - 1, n) : 20.0;
            const auto upper = k < n - 1 ? edge (k, n) : 20000.0;

            for (const auto f : { lower * 0.5, lower, std::sqrt (lower * upper), upper, juce::jmin (upper * 2.0, 23000.0) })
                EXPECT_NEAR (effecttest::dB (std::abs (effecttest::responseAt (h, f, rate))), effecttest::dB (expected (k, crossoverQ, f)), 0.02)
                    << "band " << k << " at " << f << " Hz, Q " << q;
        }
    }

    // "Q" sets the steepness of the edges, from 0.4 to 1 and through the default unchanged.
    EXPECT_NEAR (GraphicEQProcessor::crossoverQ (0.1f), 0.4, 1.0e-3);
    EXPECT_NEAR (GraphicEQProcessor::crossoverQ (0.70710677f), 0.70710677, 1.0e-6);
    EXPECT_NEAR (GraphicEQProcessor::crossoverQ (20.0f), 1.0, 1.0e-3);
    EXPECT_LT (expected (15, GraphicEQProcessor::crossoverQ (20.0f), edge (13, n)), expected (15, GraphicEQProcessor::crossoverQ (0.1f), edge (13, n)));
}

TEST (GraphicEQ, AMutedBandTakesItsShareOut)
{
    ffttest::SharedTransport transport;

    // Band 15 (725 to 881 Hz) at the bottom of its range, the others at 0 dB: the output is the
    // input less that band, and with every band muted it is silence.
    GraphicEQProcessor eq;
    param (eq, GraphicEQProcessor::firstBandIndex + 15).setParamValue (-100.0f);
    eq.prepareToPlay (rate, blockSize);
    effecttest::settle (eq, rate, blockSize, 0.1);
    const auto h = effecttest::impulseResponse (eq, 65536, blockSize);

    GraphicEQProcessor alone;
    for (int b = 0; b < 31; ++b)
        if (b != 15)
            param (alone, GraphicEQProcessor::firstBandIndex + b).setParamValue (-100.0f);
    alone.prepareToPlay (rate, blockSize);
    effecttest::settle (alone, rate, blockSize, 0.1);
    const auto band = effecttest::impulseResponse (alone, 65536, blockSize);

    // What is left and the band taken out add up to the whole (an all-pass) again.
    for (const auto f : { 100.0, 700.0, 800.0, 900.0, 5000.0 })
        EXPECT_NEAR (std::abs (effecttest::responseAt (h, f, rate) + effecttest::responseAt (band, f, rate)), 1.0, 0.01) << f;

    EXPECT_LT (effecttest::dB (std::abs (effecttest::responseAt (h, 800.0, rate))), -1.5);
    EXPECT_NEAR (effecttest::dB (std::abs (effecttest::responseAt (h, 100.0, rate))), 0.0, 0.1);

    for (int b = 0; b < 31; ++b)
        param (eq, GraphicEQProcessor::firstBandIndex + b).setParamValue (-100.0f);
    effecttest::settle (eq, rate, blockSize, 0.1);
    auto noise = effecttest::tones ({ 50.0, 800.0, 9000.0 }, 0.3, 4800, rate);
    EXPECT_EQ (effecttest::peakOf (effecttest::render (eq, noise, blockSize)), 0.0f);
}

TEST (GraphicEQ, GainsRampOverTenMillisecondsAndSilentBandsStop)
{
    ffttest::SharedTransport transport;

    // One band has no edges at all: it is the input times its gain.
    GraphicEQProcessor eq (1);
    eq.prepareToPlay (rate, blockSize);

    juce::MidiBuffer midi;
    const auto block = [&] (int length)
    {
        auto b = lumenara::test::constantBuffer (2, length, 1.0f);
        eq.processBlock_internal (b, midi);
        return b;
    };

    // From nothing to 0 dB over the first 10 ms (480 samples), a straight line across each
    // control block (each block here starts one), then held.
    constexpr auto frames = ControlGrid::frames;
    const auto first = block (frames);
    EXPECT_FLOAT_EQ (first.getSample (0, 0), 0.0f);
    EXPECT_NEAR (first.getSample (1, 16), 16.0f / 480.0f, 1.0e-4f);

    for (int k = 1; k < 480 / frames - 1; ++k)
        block (frames);

    EXPECT_NEAR (block (frames).getSample (0, frames - 1), 1.0f - 1.0f / 480.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (block (240).getSample (0, 100), 1.0f);

    param (eq, GraphicEQProcessor::firstBandIndex).setParamValue (-6.0f);
    for (int k = 0; k < 480 / frames; ++k)
        block (frames);
    EXPECT_NEAR (block (240).getSample (0, 239), 0.501f, 0.002f);

    // At the bottom of its range a band is silent.
    param (eq, GraphicEQProcessor::firstBandIndex).setParamValue (-100.0f);
    for (int k = 0; k < 480 / frames; ++k)
        block (frames);
    const auto silent = block (480);
    EXPECT_EQ (silent.getMagnitude (0, 0, 480), 0.0f);
    EXPECT_EQ (silent.getMagnitude (1, 0, 480), 0.0f);
}

TEST (GraphicEQ, AMemoryThatIsNoLongerFiniteStartsAgainFromRest)
{
    ffttest::SharedTransport transport;

    // Run past the framework's checks, a value that is not finite reaches the bands: the block
    // it lands in is dropped, and once the bands' memory has passed the output is what it would
    // have been had that block been silence.
    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity() })
    {
        GraphicEQProcessor hit, clean;
        for (auto* eq : { &hit, &clean })
        {
            param (*eq, GraphicEQProcessor::firstBandIndex + 10).setParamValue (9.0f);
            eq->prepareToPlay (rate, blockSize);
        }

        juce::MidiBuffer midi;
        for (int b = 0; b < 100; ++b)
        {
            auto block = effecttest::tones ({ 50.0, 330.0, 7000.0 }, 0.2, blockSize, rate);
            auto quiet = block;
            if (b == 10)
            {
                block.setSample (b % 2, 77, bad);
                quiet.clear();
            }

            hit.processBlock_internal (block, midi);
            clean.processBlock_internal (quiet, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                {
                    ASSERT_TRUE (std::isfinite (block.getSample (c, i))) << bad << ", block " << b;
                    if (b >= 60)   // 0.5 s later
                        ASSERT_NEAR (block.getSample (c, i), quiet.getSample (c, i), 1.0e-4f) << bad << ", block " << b << " sample " << i;
                }
        }
    }
}
} // namespace graphicEQTest

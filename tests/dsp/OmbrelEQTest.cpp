#include "dsp/OmbrelEQAP.h"
#include "framework/InternalPluginType.h"

#include "EffectTestSupport.h"
#include "FFTTestSupport.h"
#include "RbjReference.h"

namespace ombrelEQTest
{
namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480;

    MidiParam& param (OmbrelEQAP& eq, int index) { return *eq.getControlParameter (index); }

    /** Band k as a user sets it: shape and slope on the band, then its three parameters. */
    void setBand (OmbrelEQAP& eq, int k, int type, int order, float frequency, float gainDb, float q)
    {
        auto& band = eq.getBand (k);
        band.filterType = type;
        band.order = order;
        band.set = true;
        band.enabled = true;
        eq.rebuildFilter (k);

        param (eq, OmbrelEQAP::freqIndex (k)).setParamValue (frequency);
        param (eq, OmbrelEQAP::gainIndex (k)).setParamValue (gainDb);
        param (eq, OmbrelEQAP::qIndex (k)).setParamValue (q);
    }

    void leaveOnly (OmbrelEQAP& eq, int k)
    {
        for (int b = 0; b < OmbrelEQAP::numBands; ++b)
            if (b != k)
                eq.getBand (b).set = false;
    }

    /** Prepared, with the output limiter off so that the bands are heard alone, and settled. */
    void prepareBare (OmbrelEQAP& eq)
    {
        eq.getLimiter().useLimiter = false;
        eq.prepareToPlay (rate, blockSize);
        effecttest::settle (eq, rate, blockSize);
    }

    /** The cookbook's magnitude for a band: order identical stages, the gain shared among them. */
    std::complex<double> expectedBand (int type, int order, double f0, double gainDb, double q, double f)
    {
        const auto perStage = gainDb / order;
        rbj::Biquad stage {};

        switch (type)
        {
            case FilterBand::lowPass:   stage = rbj::lowPass (rate, f0, q); break;
            case FilterBand::highPass:  stage = rbj::highPass (rate, f0, q); break;
            case FilterBand::bandPass:  stage = rbj::bandPass (rate, f0, q); break;
            case FilterBand::notch:     stage = rbj::notch (rate, f0, q); break;
            case FilterBand::lowShelf:  stage = rbj::lowShelf (rate, f0, q, perStage); break;
            case FilterBand::highShelf: stage = rbj::highShelf (rate, f0, q, perStage); break;
            default:                    stage = rbj::peaking (rate, f0, q, perStage); break;
        }

        return std::pow (stage.at (f, rate), order);
    }

    /** The amplitudes of one block of a sine through the effect's own block, both channels. */
    std::pair<juce::AudioBuffer<float>, juce::AudioBuffer<float>> ownBlock (OmbrelEQAP& eq, double f, int offset)
    {
        juce::AudioBuffer<float> in (2, blockSize);
        for (int i = 0; i < blockSize; ++i)
            for (int c = 0; c < 2; ++c)
                in.setSample (c, i, (float) (0.25 * std::sin (2.0 * M_PI * f * (offset + i) / rate)));

        juce::AudioBuffer<float> out (in);
        juce::MidiBuffer midi;
        eq.processBlock_internal (out, midi);
        return { in, out };
    }
}

TEST (OmbrelEQ, HasThirtyTwoParametersAndFourBandsInUse)
{
    OmbrelEQAP eq;
    EXPECT_EQ (eq.getName(), "Ombrel EQ");
    EXPECT_EQ (eq.getPlugID().toString(), "OmbrelEQ");
    EXPECT_EQ (eq.pluginId, OMBREL_EQ_TYPE);
    ASSERT_EQ (eq.getParameters().size(), 32);

    EXPECT_EQ (param (eq, 0).getId().toString(), "Mix");
    EXPECT_EQ (param (eq, 0).getParam(), eq.mixParam.getParam());
    EXPECT_EQ (param (eq, 1).getId().toString(), "PostGain");
    EXPECT_EQ (param (eq, 1).getName(), "Post Gain");

    const float frequencies[] { 94.4f, 429.0f, 1452.2f, 4940.2f, 800.0f, 800.0f, 800.0f, 800.0f, 800.0f, 800.0f };

    for (int k = 0; k < OmbrelEQAP::numBands; ++k)
    {
        const auto number = juce::String (k + 1);
        EXPECT_EQ (param (eq, OmbrelEQAP::freqIndex (k)).getId().toString(), "Freq" + number);
        EXPECT_EQ (param (eq, OmbrelEQAP::gainIndex (k)).getName(), "Gain " + number);
        EXPECT_EQ (param (eq, OmbrelEQAP::qIndex (k)).getId().toString(), "Q" + number);

        EXPECT_NEAR (param (eq, OmbrelEQAP::freqIndex (k)).getParamValue(), frequencies[k], 0.2f) << k;
        EXPECT_FLOAT_EQ (param (eq, OmbrelEQAP::gainIndex (k)).getParamValue(), 0.0f);
        EXPECT_FLOAT_EQ (param (eq, OmbrelEQAP::qIndex (k)).getParamValue(), 2.0f);

        const auto& band = eq.getBand (k);
        EXPECT_EQ (band.set.load(), k < 4) << k;
        EXPECT_EQ (band.enabled.load(), k < 4) << k;
        EXPECT_EQ (band.filterType.load(), (int) FilterBand::peakAlt);
    }

    EXPECT_EQ (eq.getFocusedBand(), -1);
}

TEST (OmbrelEQ, BandsFilterAsTheCookbookHasIt)
{
    ffttest::SharedTransport transport;

    const struct { int type, order; float f0, gainDb, q; } cases[] {
        { FilterBand::peakAlt,   1, 1000.0f,  12.0f, 2.0f },
        { FilterBand::peak,      2,  250.0f, -18.0f, 0.5f },
        { FilterBand::lowShelf,  2,  300.0f,  -9.0f, 0.7f },
        { FilterBand::highShelf, 1, 6000.0f,   6.0f, 0.7f },
        { FilterBand::lowPass,   4, 2000.0f,   0.0f, 0.7f },
        { FilterBand::highPass,  8,  150.0f,   0.0f, 1.0f },
        { FilterBand::bandPass,  1, 1000.0f,   0.0f, 4.0f },
        { FilterBand::notch,     2,  500.0f,   0.0f, 2.0f },
    };

    for (const auto& c : cases)
    {
        OmbrelEQAP eq;
        leaveOnly (eq, 3);
        setBand (eq, 3, c.type, c.order, c.f0, c.gainDb, c.q);
        prepareBare (eq);

        const auto h = effecttest::impulseResponse (eq, 32768, blockSize);

        for (const auto ratio : { 0.25, 0.7, 1.0, 1.4, 4.0 })
        {
            const auto f = c.f0 * ratio;
            const auto expected = std::abs (expectedBand (c.type, c.order, c.f0, c.gainDb, c.q, f));
            const auto measured = std::abs (effecttest::responseAt (h, f, rate));

            // 0.02 dB, down to the float signal's own floor far in a stop band.
            EXPECT_NEAR (measured, expected, 0.0023 * expected + 1.0e-5) << "shape " << c.type << " order " << c.order << " at " << f;
        }
    }
}

TEST (OmbrelEQ, ResponsesForTheGraph)
{
    ffttest::SharedTransport transport;
    OmbrelEQAP eq;
    setBand (eq, 0, FilterBand::peakAlt, 1, 1000.0f, 12.0f, 2.0f);
    setBand (eq, 1, FilterBand::highShelf, 1, 5000.0f, -6.0f, 0.7f);
    setBand (eq, 2, FilterBand::lowShelf, 1, 100.0f, 9.0f, 0.7f);
    eq.getBand (1).use_R = false;      // drawn, but not in what both channels get
    eq.getBand (2).enabled = false;    // in use, switched off: in neither
    prepareBare (eq);

    constexpr int points = 200;
    eq.refreshResponseCurves (points);

    const auto& frequencies = eq.getResponseFrequencies();
    ASSERT_EQ (frequencies.size(), points);
    EXPECT_NEAR (frequencies.getLast(), 20000.0, 0.5);

    // The mel scale's frequency at 1 / n, not 20 Hz.
    const auto melLo = 2595.0 * std::log10 (1.0 + 20.0 / 700.0), melHi = 2595.0 * std::log10 (1.0 + 20000.0 / 700.0);
    const auto m = melLo + std::pow (1.0 / points, 1.0 / 0.4557709) * (melHi - melLo);
    EXPECT_NEAR (frequencies[0], 700.0 * (std::pow (10.0, m / 2595.0) - 1.0), 0.01);

    for (int c = 0; c < points; ++c)
    {
        const auto f = frequencies[c];
        const auto peak = std::abs (expectedBand (FilterBand::peakAlt, 1, 1000.0, 12.0, 2.0, f));
        const auto shelf = std::abs (expectedBand (FilterBand::highShelf, 1, 5000.0, -6.0, 0.7, f));

        EXPECT_NEAR (eq.getBand (0).response[c], peak, 1.0e-4 * peak) << f;
        EXPECT_NEAR (eq.getBand (1).response[c], shelf, 1.0e-4 * shelf) << f;
        EXPECT_NEAR (eq.getTotalResponse()[c], peak, 1.0e-4 * peak) << f;
    }

    // Paths in (point, dB): the total from the origin, a band ending at (n - 1, 1).
    const auto total = eq.getFreqResponse (-1);
    EXPECT_EQ (total.getBounds().getWidth(), (float) (points - 1));
    EXPECT_NEAR (total.getBounds().getBottom(), 12.0f, 0.5f);
    EXPECT_EQ (eq.getFreqResponse (2).getCurrentPosition(), juce::Point<float> ((float) (points - 1), 1.0f));

    // And through the audio: the left channel gets both bands, the right only the peak.
    const auto left = effecttest::impulseResponse (eq, 16384, blockSize, 0.1f, 0);
    const auto right = effecttest::impulseResponse (eq, 16384, blockSize, 0.1f, 1);
    const auto both = std::abs (expectedBand (FilterBand::peakAlt, 1, 1000.0, 12.0, 2.0, 8000.0)
                                * expectedBand (FilterBand::highShelf, 1, 5000.0, -6.0, 0.7, 8000.0));
    EXPECT_NEAR (effecttest::dB (std::abs (effecttest::responseAt (left, 8000.0, rate))), effecttest::dB (both), 0.02);
    EXPECT_NEAR (effecttest::dB (std::abs (effecttest::responseAt (right, 8000.0, rate))),
                 effecttest::dB (std::abs (expectedBand (FilterBand::peakAlt, 1, 1000.0, 12.0, 2.0, 8000.0))), 0.02);
}

TEST (OmbrelEQ, PostGainRampsAcrossOneControlBlock)
{
    ffttest::SharedTransport transport;
    OmbrelEQAP eq;
    prepareBare (eq);

    auto block = [&eq] (float value, bool cleared)
    {
        auto b = lumenara::test::constantBuffer (2, blockSize, value);
        if (cleared)
            b.clear();
        juce::MidiBuffer midi;
        eq.processBlock_internal (b, midi);
        return b;
    };

    param (eq, OmbrelEQAP::postGainIndex).setParamValue (-12.0f);
    const auto ramp = block (0.5f, false);
    const auto g = std::pow (10.0f, -12.0f / 20.0f);   // 0.251

    // The block starts a control block: the factor moves across it, then holds.
    constexpr auto frames = ControlGrid::frames;
    EXPECT_FLOAT_EQ (ramp.getSample (0, 0), 0.5f);     // still the old factor
    EXPECT_NEAR (ramp.getSample (1, frames / 2), 0.5f * (1.0f + 0.5f * (g - 1.0f)), 1.0e-5f);
    EXPECT_NEAR (ramp.getSample (0, frames - 1), 0.5f * (1.0f + (g - 1.0f) * (frames - 1) / frames), 1.0e-5f);
    EXPECT_NEAR (ramp.getSample (0, blockSize - 1), 0.5f * g, 1.0e-5f);
    EXPECT_NEAR (block (0.5f, false).getSample (0, 7), 0.5f * g, 1.0e-5f);

    // Across a silent block the factor moves on: the next block starts from the one set meanwhile.
    param (eq, OmbrelEQAP::postGainIndex).setParamValue (0.0f);
    EXPECT_EQ (block (0.0f, true).getMagnitude (0, blockSize), 0.0f);
    EXPECT_NEAR (block (0.5f, false).getSample (0, 0), 0.5f, 1.0e-6f);
}

TEST (OmbrelEQ, BandsComeIntoUseWithoutADropout)
{
    // A band that starts to filter takes its design at once: the sound never dips while its
    // coefficients glide in from nothing.
    ffttest::SharedTransport transport;
    OmbrelEQAP eq;
    prepareBare (eq);

    int offset = 0;
    const auto maxDifference = [&] (double f)
    {
        const auto [in, out] = ownBlock (eq, f, offset);
        offset += blockSize;
        float worst = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                worst = juce::jmax (worst, std::abs (in.getSample (c, i) - out.getSample (c, i)));
        return worst;
    };

    EXPECT_LT (maxDifference (800.0), 1.0e-5f);
    eq.focusBand (5);                                   // a free band, at 800 Hz and 0 dB
    EXPECT_LT (maxDifference (800.0), 1.0e-5f);

    eq.getBand (6).set = true;                          // as the graph puts a band in use
    eq.getBand (6).enabled = true;
    EXPECT_LT (maxDifference (800.0), 1.0e-5f);
}

TEST (OmbrelEQ, ABandLeftAtZeroDecibelsTakesUpAgain)
{
    // At 0 dB a peak passes everything as it is and is left out of the block; raised later it
    // filters exactly as the cookbook says.
    ffttest::SharedTransport transport;
    OmbrelEQAP eq;
    leaveOnly (eq, 0);
    setBand (eq, 0, FilterBand::peakAlt, 1, 2000.0f, 0.0f, 3.0f);
    prepareBare (eq);

    const auto flat = effecttest::impulseResponse (eq, 4096, blockSize);
    EXPECT_FLOAT_EQ (flat[0], 1.0f);
    EXPECT_TRUE (std::all_of (flat.begin() + 1, flat.end(), [] (float x) { return x == 0.0f; }));

    param (eq, OmbrelEQAP::gainIndex (0)).setParamValue (9.0f);
    effecttest::settle (eq, rate, blockSize);
    const auto h = effecttest::impulseResponse (eq, 16384, blockSize);

    for (const auto f : { 500.0, 2000.0, 3000.0 })
        EXPECT_NEAR (effecttest::dB (std::abs (effecttest::responseAt (h, f, rate))),
                     effecttest::dB (std::abs (expectedBand (FilterBand::peakAlt, 1, 2000.0, 9.0, 3.0, f))), 0.02) << f;
}

TEST (OmbrelEQ, PartMixAddsThePlainDrySignal)
{
    // +6 dB at half mix: (2 + 1) / 2 at the centre. An all-passed dry copy would take 6 dB
    // off instead.
    ffttest::SharedTransport transport;
    OmbrelEQAP eq;
    leaveOnly (eq, 0);
    setBand (eq, 0, FilterBand::peakAlt, 1, 1000.0f, 20.0f * std::log10 (2.0f), 1.0f);
    param (eq, OmbrelEQAP::mixIndex).setParamValue (50.0f);
    eq.mixInBase = true;
    prepareBare (eq);

    const auto out = effecttest::render (eq, effecttest::tones ({ 1000.0 }, 0.1, 24000, rate), blockSize);
    EXPECT_NEAR (effecttest::amplitudeAt (out, 0, 1000.0, rate, 4800), 0.15, 0.002);
}

TEST (OmbrelEQ, SlopesKeepLowAndHighPassResonanceInBounds)
{
    ffttest::SharedTransport transport;
    OmbrelEQAP eq;
    auto& q = param (eq, OmbrelEQAP::qIndex (0));
    auto& gain = param (eq, OmbrelEQAP::gainIndex (0));

    eq.getBand (0).filterType = FilterBand::lowPass;
    eq.getBand (0).order = 8;
    eq.rebuildFilter (0);
    EXPECT_FLOAT_EQ (q.getMaxRange().end, 1.5f);
    EXPECT_FLOAT_EQ (q.getParamValue(), 1.5f);   // 2 was pulled in
    EXPECT_FALSE (gain.isEnabled());

    eq.getBand (0).filterType = FilterBand::peakAlt;
    eq.rebuildFilter (0);
    EXPECT_FLOAT_EQ (q.getMaxRange().end, 12.0f);
    EXPECT_TRUE (gain.isEnabled());

    // A shape changed without the slope being applied again: the Q of 10 a peak may have would
    // give 96 dB per octave of low-pass a resonance of +160 dB. It filters as Q 1.5.
    q.setParamValue (10.0f);
    leaveOnly (eq, 0);
    eq.getBand (0).filterType = FilterBand::lowPass;
    param (eq, OmbrelEQAP::freqIndex (0)).setParamValue (1000.0f);
    eq.moveFilter (0);
    prepareBare (eq);

    const auto h = effecttest::impulseResponse (eq, 16384, blockSize, 0.01f);
    EXPECT_NEAR (effecttest::dB (std::abs (effecttest::responseAt (h, 1000.0, rate))),
                 effecttest::dB (std::abs (expectedBand (FilterBand::lowPass, 8, 1000.0, 0.0, 1.5, 1000.0))), 0.05);
}

TEST (OmbrelEQ, FocusingABand)
{
    OmbrelEQAP eq;
    param (eq, OmbrelEQAP::freqIndex (6)).setParamValue (3000.0f);

    eq.focusBand (6);
    EXPECT_EQ (eq.getFocusedBand(), 6);
    EXPECT_NEAR (param (eq, OmbrelEQAP::freqIndex (6)).getParamValue(), 800.0f, 0.5f);
    EXPECT_TRUE (eq.getBand (6).set.load() && eq.getBand (6).enabled.load());

    // A band in use stays as it is.
    const auto before = param (eq, OmbrelEQAP::freqIndex (1)).getParamValue();
    eq.focusBand (1);
    EXPECT_EQ (param (eq, OmbrelEQAP::freqIndex (1)).getParamValue(), before);

    // Views index the bands with it: nothing else than a band or -1 is kept.
    for (const auto invalid : { 10, -5, 1000 })
    {
        eq.focusBand (1);
        eq.focusBand (invalid);
        EXPECT_EQ (eq.getFocusedBand(), -1) << invalid;
    }
}

TEST (OmbrelEQ, SceneKeysAndTheirAbsence)
{
    ffttest::SharedTransport transport;
    OmbrelEQAP eq;
    setBand (eq, 2, FilterBand::lowPass, 4, 2000.0f, 0.0f, 1.0f);
    eq.getBand (2).use_R = false;
    setBand (eq, 5, FilterBand::highShelf, 1, 6000.0f, 4.0f, 0.7f);
    eq.getBand (7).set = true;

    juce::ValueTree scene ("OmbrelEQ");
    eq.saveScene (scene);
    EXPECT_EQ ((int) scene["filterType2"], 1);
    EXPECT_EQ ((int) scene["order2"], 4);
    EXPECT_FALSE ((bool) scene["use_R2"]);
    EXPECT_TRUE ((bool) scene["set7"]);
    EXPECT_FALSE ((bool) scene["enabled7"]);
    EXPECT_TRUE (scene.hasProperty ("limThreshold"));

    OmbrelEQAP copy;
    copy.loadScene (scene);
    for (int k = 0; k < OmbrelEQAP::numBands; ++k)
    {
        const auto& a = eq.getBand (k);
        const auto& b = copy.getBand (k);
        EXPECT_EQ (a.set.load(), b.set.load()) << k;
        EXPECT_EQ (a.enabled.load(), b.enabled.load()) << k;
        EXPECT_EQ (a.filterType.load(), b.filterType.load()) << k;
        EXPECT_EQ (a.order.load(), b.order.load()) << k;
        EXPECT_EQ (a.use_L.load(), b.use_L.load()) << k;
        EXPECT_EQ (a.use_R.load(), b.use_R.load()) << k;
    }

    // Without band keys every band is free, even the four a new equaliser uses.
    copy.loadScene (juce::ValueTree ("OmbrelEQ"));
    for (int k = 0; k < OmbrelEQAP::numBands; ++k)
        EXPECT_FALSE (copy.getBand (k).set.load() || copy.getBand (k).enabled.load()) << k;

    // Shapes and slopes a band cannot take, from a damaged or hostile file: a peak of one stage.
    for (const auto& [type, order] : { std::pair<juce::var, juce::var> { 99, 3 }, { 0, -2 }, { "peak", 1000000 } })
    {
        juce::ValueTree bad ("OmbrelEQ");
        bad.setProperty ("set3", true, nullptr);
        bad.setProperty ("filterType3", type, nullptr);
        bad.setProperty ("order3", order, nullptr);
        copy.loadScene (bad);
        EXPECT_EQ (copy.getBand (3).filterType.load(), (int) FilterBand::peakAlt) << type.toString();
        EXPECT_EQ (copy.getBand (3).order.load(), 1) << order.toString();
    }
}

TEST (OmbrelEQ, AStoredQIsNotCutByTheShapeABandHadBefore)
{
    ffttest::SharedTransport transport;
    OmbrelEQAP stored;
    param (stored, OmbrelEQAP::qIndex (0)).setParamValue (9.0f);

    // The band the scene lands in is a steep low-pass, whose Q range ends at 1.5.
    OmbrelEQAP target;
    target.getBand (0).filterType = FilterBand::lowPass;
    target.getBand (0).order = 8;
    target.rebuildFilter (0);

    juce::ValueTree holder ("holder");
    stored.saveToTree (holder);
    target.loadFromTree (holder);
    ASSERT_TRUE (lumenara::test::waitUntilLoaded (target));

    EXPECT_EQ (target.getBand (0).filterType.load(), (int) FilterBand::peakAlt);
    EXPECT_FLOAT_EQ (param (target, OmbrelEQAP::qIndex (0)).getParamValue(), 9.0f);
}

} // namespace ombrelEQTest

#include "effects/dynamics/CompressorProcessor.h"
#include "framework/InternalPluginType.h"

#include "dsp/EffectTestSupport.h"
#include "dsp/FFTTestSupport.h"
#include "support/MessagePump.h"

namespace compressorTest
{
namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480;

    MidiParam& param (CompressorProcessor& c, int index) { return *c.getControlParameter (index); }

    /** A compressor, prepared, with a slow release so that a steady tone holds its envelope. */
    struct Prepared
    {
        Prepared()
        {
            param (comp, CompressorProcessor::releaseIndex).setParamValue (500.0f);
            comp.prepareToPlay (rate, blockSize);
        }

        ffttest::SharedTransport transport;
        CompressorProcessor comp;
    };

    double levelDb (const juce::AudioBuffer<float>& b, double f, int channel = 0)
    {
        return effecttest::dB (effecttest::amplitudeAt (b, channel, f, rate, 4800));
    }

    juce::AudioBuffer<float> sine (double dBFS, double seconds = 1.5, double f = 1000.0)
    {
        return effecttest::tones ({ f }, std::pow (10.0, dBFS / 20.0), (int) (rate * seconds), rate);
    }

    /** A block carrying a side-chain pair too, as a host feeds it. */
    juce::AudioBuffer<float> withSideChain (const juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& side)
    {
        juce::AudioBuffer<float> b (4, main.getNumSamples());
        for (int c = 0; c < 2; ++c)
        {
            b.copyFrom (c, 0, main, c, 0, main.getNumSamples());
            b.copyFrom (c + 2, 0, side, c, 0, main.getNumSamples());
        }
        return b;
    }
}

TEST (Compressor, ParametersComeInTheOrderEmbeddersAddressThem)
{
    CompressorProcessor comp;
    EXPECT_EQ (comp.getName(), "Compressor");
    EXPECT_EQ (comp.pluginId, COMPRESSOR_TYPE);
    EXPECT_EQ (comp.getTotalNumInputChannels(), 4);   // the main pair and the side-chain pair
    EXPECT_EQ (comp.getTotalNumOutputChannels(), 2);
    ASSERT_EQ (comp.getParameters().size(), 20);

    const struct { const char* id; const char* name; float lo, hi, value, defaultValue; } expected[] {
        { "intPlugEnabled", "Enabled", 0, 1, 1, 1 }, { "Mix", "Mix", 0, 100, 100, 100 },
        { "PreGain", "Pre", 0, 20, 0, 0 },           { "Threshold", "Threshold", -60, 0, -15, -12 },
        { "Ratio", "Ratio", 0.1f, 1, 0.5f, 0.1f },   { "Attack", "Attack", 0.01f, 400, 1, 5 },
        { "Release", "Release", 0.1f, 5000, 50, 100 }, { "Knee", "Knee", 0, 1, 0.5f, 0.5f },
        { "Lookahead", "Lookahead", 0, 10, 0, 0 },   { "PostGain", "Post", -80, 24, 0, 0 },
        { "AutoMakeup", "Auto", 0, 1, 0, 0 },        { "Sidechain", "Sidechain", 0, 1, 0, 0 },
        { "MidSideMode", "Mid Side Mode", 0, 4, 0, 0 }, { "StereoLink", "Stereo Link", 0, 100, 0, 0 },
        { "AutoRelease", "Auto", 0, 1, 0, 0 },       { "UsePeak", "Peak", 0, 1, 0, 1 },
        { "SoftClip", "Soft Clip", 0, 100, 0, 0 },   { "Saturation", "Saturation", 0, 100, 0, 0 },
        { "TanHSaturation", "TanH Saturation", 0, 100, 0, 0 }, { "EnableEQ", "Enabled", 0, 1, 1, 1 },
    };

    for (int i = 0; i < 20; ++i)
    {
        const auto& e = expected[i];
        auto& p = param (comp, i);
        EXPECT_EQ (p.getId().toString(), e.id) << i;
        EXPECT_EQ (p.getName(), e.name) << i;
        EXPECT_FLOAT_EQ (p.getMaxRange().start, e.lo) << i;
        EXPECT_FLOAT_EQ (p.getMaxRange().end, e.hi) << i;
        EXPECT_NEAR (p.getParamValue(), e.value, 1.0e-4f) << i;
        EXPECT_NEAR (p.convertFrom0to1 (p.getDefaultValue()), e.defaultValue, 1.0e-3f) << i;
    }

    EXPECT_EQ (param (comp, CompressorProcessor::enableEQIndex).getParam(), comp.getDetectorEQ().enabledParam.getParam());
    EXPECT_FALSE (param (comp, CompressorProcessor::softClipIndex).isEnabled());
    EXPECT_FALSE (comp.getDetectorEQ().loadsDefaultPreset);
}

TEST (Compressor, SteadyLevelsFollowTheCurve)
{
    // Expected output levels worked by hand from threshold, ratio (the fraction of the
    // overshoot removed) and knee (24 dB x knee either side of the threshold).
    const struct { int mode; bool peak; float preGain, inputDb, threshold, ratio, knee, outputDb; } cases[] {
        { 0, true,   0.0f,  -6.0f, -12.0f, 0.5f, 0.0f,  -9.0f },
        { 0, true,   0.0f, -20.0f, -12.0f, 0.5f, 0.0f, -20.0f },    // below: untouched
        { 0, true,   0.0f,  -3.0f, -12.0f, 1.0f, 0.0f, -12.0f },    // held at the threshold
        { 0, true,   0.0f, -12.0f, -12.0f, 0.5f, 0.5f, -13.5f },    // the knee's middle: R x W / 4
        { 0, true,   0.0f,   0.0f,  -3.0f, 1.0f, 0.0f,  -3.0f },    // the detector is not limited at -6 dB
        { 0, false,  0.0f,  -3.0f, -20.0f, 0.5f, 0.0f,  -9.995f },  // RMS: 3.01 dB under the peak
        { 0, false, 12.0f,  -6.0f, -12.0f, 0.5f, 0.0f,  -1.495f },  // +3 dB RMS after the pre-gain, measured whole
        { 1, true,   0.0f, -40.0f, -20.0f, 0.5f, 0.0f, -30.0f },    // upward compression lifts
        { 2, true,   0.0f, -30.0f, -20.0f, 0.5f, 0.0f, -35.0f },    // downward expansion cuts below
    };

    for (const auto& c : cases)
    {
        Prepared p;
        p.comp.setMode (c.mode);
        param (p.comp, CompressorProcessor::usePeakIndex).setParamValue (c.peak ? 1.0f : 0.0f);
        param (p.comp, CompressorProcessor::preGainIndex).setParamValue (c.preGain);
        param (p.comp, CompressorProcessor::thresholdIndex).setParamValue (c.threshold);
        param (p.comp, CompressorProcessor::ratioIndex).setParamValue (c.ratio);
        param (p.comp, CompressorProcessor::kneeIndex).setParamValue (c.knee);

        const auto out = effecttest::render (p.comp, sine (c.inputDb), blockSize);
        EXPECT_NEAR (levelDb (out, 1000.0), c.outputDb, 0.1) << "mode " << c.mode << (c.peak ? " peak " : " rms ") << c.inputDb << " dB";
        EXPECT_NEAR (levelDb (out, 1000.0, 1), c.outputDb, 0.1);
    }
}

TEST (Compressor, TheGainDoesNotDependOnWhereBlocksEnd)
{
    // The detector follows the signal sample by sample: a level taken once per block, from
    // its last few samples, would make the gain wobble with the block length.
    const auto input = effecttest::tones ({ 98.0, 131.0, 440.0 }, 0.3, (int) rate, rate);

    Prepared a, b;
    const auto outA = effecttest::render (a.comp, input, 480);
    const auto outB = effecttest::render (b.comp, input, 131);

    for (int i = (int) rate / 5; i < input.getNumSamples(); ++i)
        ASSERT_NEAR (outA.getSample (0, i), outB.getSample (0, i), 1.0e-4f) << i;

    EXPECT_LT (levelDb (outA, 440.0), effecttest::dB (0.3) - 1.0);   // it did compress
}

TEST (Compressor, ADetectorThatOverflowedStartsAgainFromSilence)
{
    // A level no float can square (another effect's runaway hands it over) would leave the
    // envelope and the running mean infinite for good. The detector starts again from silence
    // and, once its memory has passed, compresses as if the spike had never come.
    const auto input = effecttest::tones ({ 98.0, 440.0 }, 0.3, 2 * (int) rate, rate);
    auto spiked = input, quiet = input;
    for (int c = 0; c < 2; ++c)
    {
        spiked.setSample (c, 4800, 1.0e20f);
        quiet.setSample (c, 4800, 0.0f);
    }

    Prepared a, b;
    const auto heard = effecttest::render (a.comp, spiked, blockSize);
    const auto expected = effecttest::render (b.comp, quiet, blockSize);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            ASSERT_TRUE (std::isfinite (heard.getSample (c, i))) << "channel " << c << " sample " << i;
            if (i >= (int) rate)
                ASSERT_NEAR (heard.getSample (c, i), expected.getSample (c, i), 1.0e-4f) << "channel " << c << " sample " << i;
        }

    EXPECT_LT (levelDb (heard, 440.0), effecttest::dB (0.3) - 1.0);   // it compresses again
}

TEST (Compressor, LookaheadDelaysByTheLatencyItReports)
{
    Prepared p;

    const struct { float ms; int samples; } cases[] { { 10.0f, 480 }, { 3.7f, 177 }, { 0.0f, 0 } };

    for (const auto& c : cases)
    {
        param (p.comp, CompressorProcessor::lookaheadIndex).setParamValue (c.ms);
        ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return p.comp.getLatencySamples() == c.samples; }));

        for (const auto enabled : { 1.0f, 0.0f })
        {
            // Switched off it still delays, as the latency the host compensates for says.
            param (p.comp, CompressorProcessor::enabledIndex).setParamValue (enabled);
            effecttest::settle (p.comp, rate, blockSize, 0.2);

            const auto h = effecttest::impulseResponse (p.comp, 2 * blockSize, blockSize, 0.01f);
            const auto peak = std::max_element (h.begin(), h.end(), [] (float x, float y) { return std::abs (x) < std::abs (y); });
            EXPECT_EQ (peak - h.begin(), c.samples) << c.ms << " ms, enabled " << enabled;
            EXPECT_NEAR (*peak, 1.0f, 1.0e-4f);
        }
    }
}

TEST (Compressor, PartMixStaysAlignedWithTheLookahead)
{
    // The dry half is delayed like the processed half; undelayed, 5 ms apart, they would
    // cancel at 100 Hz.
    Prepared p;
    p.comp.mixInBase = true;
    param (p.comp, CompressorProcessor::mixIndex).setParamValue (50.0f);
    param (p.comp, CompressorProcessor::lookaheadIndex).setParamValue (5.0f);
    p.comp.prepareToPlay (rate, blockSize);

    const auto out = effecttest::render (p.comp, sine (-30.0, 1.0, 100.0), blockSize);
    EXPECT_NEAR (levelDb (out, 100.0), -30.0, 0.05);
}

TEST (Compressor, StereoLinkAtFullGivesBothChannelsOneGain)
{
    for (const auto link : { 100.0f, 0.0f })
    {
        Prepared p;
        param (p.comp, CompressorProcessor::usePeakIndex).setParamValue (1.0f);
        param (p.comp, CompressorProcessor::thresholdIndex).setParamValue (-20.0f);
        param (p.comp, CompressorProcessor::stereoLinkIndex).setParamValue (link);

        // Loud on the left, quiet on the right.
        auto input = sine (-3.0);
        input.applyGain (1, 0, input.getNumSamples(), 0.05f);

        const auto out = effecttest::render (p.comp, input, blockSize);
        const auto leftGain = levelDb (out, 1000.0, 0) - levelDb (input, 1000.0, 0);
        const auto rightGain = levelDb (out, 1000.0, 1) - levelDb (input, 1000.0, 1);

        if (link == 100.0f)
            EXPECT_NEAR (leftGain, rightGain, 0.01);
        else
            EXPECT_GT (rightGain - leftGain, 3.0);   // the quiet side is left alone
    }
}

TEST (Compressor, TheSideChainPairDrivesTheGains)
{
    // A quiet main pair under a loud side chain: -3 dB over -20 dB at 2:1 takes 8.5 dB off.
    const auto block = withSideChain (sine (-30.0), sine (-3.0, 1.5, 300.0));

    for (const auto& [sideChain, expectedDb] : { std::pair { 1.0f, -38.5 }, std::pair { 0.0f, -30.0 } })
    {
        Prepared p;
        param (p.comp, CompressorProcessor::usePeakIndex).setParamValue (1.0f);
        param (p.comp, CompressorProcessor::thresholdIndex).setParamValue (-20.0f);
        param (p.comp, CompressorProcessor::kneeIndex).setParamValue (0.0f);
        param (p.comp, CompressorProcessor::sidechainIndex).setParamValue (sideChain);

        EXPECT_NEAR (levelDb (effecttest::render (p.comp, block, blockSize), 1000.0), expectedDb, 0.15) << sideChain;
    }
}

TEST (Compressor, MidSideRouting)
{
    // A loud side signal (left and right opposite): with the gain on the mid only it passes,
    // with the gains on neither everything passes.
    auto input = sine (-3.0);
    input.applyGain (1, 0, input.getNumSamples(), -1.0f);

    for (const auto& [midBy, sideBy, expectedDb] : { std::tuple { 0, 2, -3.0 }, std::tuple { 2, 2, -3.0 }, std::tuple { 2, 1, -9.0 } })
    {
        Prepared p;
        p.comp.useMidSideMode = true;
        p.comp.midCompBy = midBy;
        p.comp.sideCompBy = sideBy;
        param (p.comp, CompressorProcessor::usePeakIndex).setParamValue (1.0f);
        param (p.comp, CompressorProcessor::kneeIndex).setParamValue (0.0f);
        param (p.comp, CompressorProcessor::thresholdIndex).setParamValue (-15.0f);

        // The side detector channel holds (R - L) / 2, at -3 dB: 12 dB over, 6 dB come off.
        const auto out = effecttest::render (p.comp, input, blockSize);
        EXPECT_NEAR (levelDb (out, 1000.0, 0), expectedDb, 0.1) << midBy << " " << sideBy;
        EXPECT_NEAR (levelDb (out, 1000.0, 1), expectedDb, 0.1);
    }
}

TEST (Compressor, AutomaticMakeUpRestoresHalfTheReduction)
{
    Prepared p;
    param (p.comp, CompressorProcessor::usePeakIndex).setParamValue (1.0f);
    param (p.comp, CompressorProcessor::kneeIndex).setParamValue (0.0f);
    param (p.comp, CompressorProcessor::thresholdIndex).setParamValue (-30.0f);
    param (p.comp, CompressorProcessor::autoMakeupIndex).setParamValue (1.0f);

    // -6 dB at 2:1 over -30 dB: 12 dB off, 6 dB of it made up.
    const auto out = effecttest::render (p.comp, sine (-6.0, 2.0), blockSize);
    EXPECT_NEAR (levelDb (out, 1000.0), -12.0, 0.2);
}

TEST (Compressor, HistoriesRunWithTheTransport)
{
    Prepared p;
    auto& graphs = p.comp.getGraphFeeds();
    auto& history = p.comp.getLevelHistory();

    p.transport.head.info.setIsPlaying (false);
    p.transport.apply();
    effecttest::render (p.comp, sine (-6.0, 0.5), blockSize);

    EXPECT_EQ (history.inputLevelQueue->getNumReady(), 0);
    EXPECT_EQ (graphs.gainReductionQueue->getNumReady(), 0);
    EXPECT_GT (graphs.envelopeQueue->getNumReady(), 0);      // the curve's trail runs anyway

    p.transport.head.info.setIsPlaying (true);
    p.transport.apply();
    effecttest::render (p.comp, sine (-6.0, 0.5), blockSize);

    // One point per history step: 100 a second.
    EXPECT_NEAR (history.outputLevelQueue->getNumReady(), 50, 1);
    EXPECT_NEAR (graphs.detectorLevelQueue->getNumReady(), 50, 1);
}

TEST (Compressor, ScenesKeepTheRoutingAndTheDetectorEqualiser)
{
    ffttest::SharedTransport transport;
    CompressorProcessor original;
    original.setMode (CompressorCurve::downwardExpansion);
    original.useMidSideMode = true;
    original.midCompBy = 1;
    original.sideCompBy = 0;

    // A high-pass in the detector at 150 Hz: its frequency is a parameter of the equaliser.
    auto& eq = original.getDetectorEQ();
    eq.getBand (0).filterType = FilterBand::highPass;
    eq.rebuildFilter (0);
    eq.getControlParameter (OmbrelEQAP::freqIndex (0))->setParamValue (150.0f);
    param (original, CompressorProcessor::enableEQIndex).setParamValue (0.0f);

    const auto copy = effecttest::restoredCopy (original, COMPRESSOR_TYPE);
    auto* restored = dynamic_cast<CompressorProcessor*> (copy.get());
    ASSERT_NE (restored, nullptr);

    EXPECT_EQ (restored->getMode(), (int) CompressorCurve::downwardExpansion);
    EXPECT_TRUE (restored->useMidSideMode.load());
    EXPECT_EQ (restored->midCompBy.load(), 1);
    EXPECT_EQ (restored->sideCompBy.load(), 0);
    EXPECT_EQ (restored->getDetectorEQ().getBand (0).filterType.load(), (int) FilterBand::highPass);
    EXPECT_NEAR (restored->getDetectorEQ().getControlParameter (OmbrelEQAP::freqIndex (0))->getParamValue(), 150.0f, 0.1f);
    EXPECT_FALSE (restored->getDetectorEQ().getLimiter().useLimiter.load());
    EXPECT_EQ (param (*restored, CompressorProcessor::enableEQIndex).getParamValue(), 0.0f);

    // Keys missing: mode 0, both gains from the first detector channel, left/right.
    restored->loadScene (juce::ValueTree ("Compressor"));
    EXPECT_EQ (restored->getMode(), 0);
    EXPECT_EQ (restored->midCompBy.load(), 0);
    EXPECT_EQ (restored->sideCompBy.load(), 0);
    EXPECT_FALSE (restored->useMidSideMode.load());
    EXPECT_FALSE (restored->getDetectorEQ().getLimiter().useLimiter.load());
}

} // namespace compressorTest

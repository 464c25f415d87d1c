/*
 * Tests the three-band compressor as one effect: its 24 parameters, its sound and its saved state.
 * Each band's controls stand for those of one inner CompressorProcessor, so a value set through
 * the outer list is read back from the inner one. The sound tests first set all thresholds to 0
 * dB, which leaves quiet tones alone, and then measure the level of single frequencies. The
 * parameter list runs Lo, Mid, Hi while the Band values run the other way, from high at 0 to low
 * at 2, so the two must not be mixed.
 */
#include "effects/dynamics/MBandCompressorProcessor.h"
#include "framework/InternalPluginType.h"

#include "dsp/EffectTestSupport.h"
#include "dsp/FFTTestSupport.h"
#include "support/MessagePump.h"

namespace mBandCompressorTest
{
namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480;

    using Band = MBandCompressorProcessor::Band;

    // The index has to name an existing parameter, as the pointer is dereferenced at once.
    MidiParam& param (InternalPlugin& p, int index) { return *p.getControlParameter (index); }

    /** Index of a band's control: controls in the order Threshold, Ratio, Attack, Release,
        Lookahead, Gain, Knee. */
    int controlIndex (int firstOfBand, int control) { return firstOfBand + control; }

    // Measures amplitude, not RMS: a sine of 0.1 reads as -20 dB.
    double levelDb (const juce::AudioBuffer<float>& b, double f)
    {
        return effecttest::dB (effecttest::amplitudeAt (b, 0, f, rate, 4800));
    }

    /** Every band at rest: thresholds at 0 dB leave a -20 dB tone alone. */
    void atRest (MBandCompressorProcessor& m)
    {
        for (const auto first : { (int) MBandCompressorProcessor::firstLoIndex, (int) MBandCompressorProcessor::firstMidIndex,
                                  (int) MBandCompressorProcessor::firstHiIndex })
            param (m, controlIndex (first, 0)).setParamValue (0.0f);
    }
}

TEST (MBandCompressor, ParametersAreTheBandsControlsUnderNamesOfTheirOwn)
{
    MBandCompressorProcessor m;
    EXPECT_EQ (m.getName(), "Multiband Compressor");
    EXPECT_EQ (m.pluginId, MULTIBAND_COMPRESSOR_TYPE);
    ASSERT_EQ (m.getParameters().size(), 24);

    const char* controls[] { "Threshold", "Ratio", "Attack", "Release", "Lookahead", "Gain", "Knee" };
    // Read side by side with controls: entry c is where the single compressor keeps the control of
    // that name, so both arrays need the same order. Entry 5, for instance, pairs Gain with
    // postGainIndex.
    const int sourceIndex[] { CompressorProcessor::thresholdIndex, CompressorProcessor::ratioIndex, CompressorProcessor::attackIndex,
                              CompressorProcessor::releaseIndex, CompressorProcessor::lookaheadIndex, CompressorProcessor::postGainIndex,
                              CompressorProcessor::kneeIndex };
    const std::tuple<const char*, int, Band> bands[] {
        { "Lo", MBandCompressorProcessor::firstLoIndex, MBandCompressorProcessor::lowBand },
        { "Mid", MBandCompressorProcessor::firstMidIndex, MBandCompressorProcessor::midBand },
        { "Hi", MBandCompressorProcessor::firstHiIndex, MBandCompressorProcessor::highBand },
    };

    juce::StringArray identifiers;

    for (const auto& [prefix, first, band] : bands)
    {
        // The three mixes lead the parameter list, Lo at 0, Mid at 1 and Hi at 2, so the place is
        // picked by band instead of using the Band value, which is 2 for low.
        const auto mix = &param (m, (int) band == MBandCompressorProcessor::lowBand ? 0 : (band == MBandCompressorProcessor::midBand ? 1 : 2));
        EXPECT_EQ (mix->getName(), juce::String (prefix) + " Mix");
        EXPECT_EQ (mix->getParam(), m.getCompressor (band).getControlParameter (CompressorProcessor::mixIndex)->getParam());
        identifiers.add (mix->getId().toString());

        for (int c = 0; c < 7; ++c)
        {
            auto& p = param (m, first + c);
            EXPECT_EQ (p.getName(), juce::String (prefix) + " " + controls[c]);
            EXPECT_EQ (p.getParam(), m.getCompressor (band).getControlParameter (sourceIndex[c])->getParam()) << p.getName();
            identifiers.add (p.getId().toString());
        }
    }

    // Each stored under an identifier of its own, or a scene would give all bands one value.
    identifiers.removeDuplicates (false);
    // Three mixes plus 3 x 7 controls make 24; a shared identifier would have been dropped and
    // lower the count. Passing false above keeps the comparison case-sensitive.
    EXPECT_EQ (identifiers.size(), 24);
    EXPECT_TRUE (identifiers.contains ("LoThreshold") && identifiers.contains ("HiKnee") && identifiers.contains ("MidMix"));

    // "Hi" drives the first compressor, "Lo" the third.
    param (m, controlIndex (MBandCompressorProcessor::firstHiIndex, 0)).setParamValue (-33.0f);
    EXPECT_FLOAT_EQ (m.getCompressor (MBandCompressorProcessor::highBand).getControlParameter (CompressorProcessor::thresholdIndex)->getParamValue(), -33.0f);
    EXPECT_EQ (MBandCompressorProcessor::highBand, 0);
    EXPECT_EQ (MBandCompressorProcessor::lowBand, 2);
}

TEST (MBandCompressor, AtRestTheBandsAddUpFlat)
{
    ffttest::SharedTransport transport;
    MBandCompressorProcessor m;
    atRest (m);
    m.prepareToPlay (rate, blockSize);

    for (const auto f : { 50.0, 200.0, 1000.0, 1264.9, 8000.0, 15000.0 })
    {
        const auto out = effecttest::render (m, effecttest::tones ({ f }, 0.1, 24000, rate), blockSize);
        EXPECT_NEAR (levelDb (out, f), -20.0, 0.05) << f << " Hz";
    }
}

TEST (MBandCompressor, OnlyTheLoudBandIsCompressed)
{
    ffttest::SharedTransport transport;
    MBandCompressorProcessor m;
    atRest (m);
    // Has to follow atRest, which would set this threshold back to 0 dB.
    param (m, controlIndex (MBandCompressorProcessor::firstLoIndex, 0)).setParamValue (-40.0f);
    m.prepareToPlay (rate, blockSize);

    // A low tone is pulled down; a mid one passes; together, only the low one changes.
    const auto both = effecttest::render (m, effecttest::tones ({ 80.0, 2000.0 }, 0.2, (int) rate, rate), blockSize);
    // 0.2 is about -14 dB, 26 dB above the low threshold, and has to come out below about -20 dB.
    // The 2000 Hz tone stays under its band's 0 dB threshold.
    EXPECT_LT (levelDb (both, 80.0), effecttest::dB (0.2) - 6.0);
    EXPECT_NEAR (levelDb (both, 2000.0), effecttest::dB (0.2), 0.1);
}

TEST (MBandCompressor, BandsWithLessLookaheadWaitForTheOthers)
{
    ffttest::SharedTransport transport;
    MBandCompressorProcessor m;
    atRest (m);
    m.prepareToPlay (rate, blockSize);

    param (m, controlIndex (MBandCompressorProcessor::firstLoIndex, 4)).setParamValue (5.0f);
    // 5 ms at 48 kHz are 240 samples. Messages are pumped until the new latency shows, as it may
    // not be reported at once, and the renders below rely on it.
    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return m.getLatencySamples() == 240; }));

    // At the crossovers the bands overlap: out of step, they would cancel there.
    for (const auto f : { 200.0, 1000.0 })
    {
        const auto out = effecttest::render (m, effecttest::tones ({ f }, 0.1, 24000, rate), blockSize);
        EXPECT_NEAR (levelDb (out, f), -20.0, 0.05) << f << " Hz";
    }

    // What is left of the last tone would add to the impulse response measured next.
    effecttest::settle (m, rate, blockSize, 0.2);
    const auto h = effecttest::impulseResponse (m, 4096, blockSize, 0.01f);
    // Compares magnitudes, since the largest swing may be negative.
    const auto peak = std::max_element (h.begin(), h.end(), [] (float x, float y) { return std::abs (x) < std::abs (y); });
    EXPECT_NEAR ((double) (peak - h.begin()), 240.0, 30.0);   // the crossovers' own group delay comes on top
}

TEST (MBandCompressor, ScenesKeepEachBandApart)
{
    ffttest::SharedTransport transport;
    MBandCompressorProcessor original;
    // Three different thresholds, so bands that swapped or shared a value would show.
    param (original, controlIndex (MBandCompressorProcessor::firstLoIndex, 0)).setParamValue (-10.0f);
    param (original, controlIndex (MBandCompressorProcessor::firstMidIndex, 0)).setParamValue (-20.0f);
    param (original, controlIndex (MBandCompressorProcessor::firstHiIndex, 0)).setParamValue (-30.0f);
    // Only the middle mix is moved; the low one, checked at the end, has to come back at its
    // untouched 100.
    param (original, MBandCompressorProcessor::midMixIndex).setParamValue (40.0f);

    const auto copy = effecttest::restoredCopy (original, MULTIBAND_COMPRESSOR_TYPE);
    auto* restored = dynamic_cast<MBandCompressorProcessor*> (copy.get());
    ASSERT_NE (restored, nullptr);

    const auto threshold = [restored] (Band band)
    {
        return restored->getCompressor (band).getControlParameter (CompressorProcessor::thresholdIndex)->getParamValue();
    };

    EXPECT_NEAR (threshold (MBandCompressorProcessor::lowBand), -10.0f, 1.0e-3f);
    EXPECT_NEAR (threshold (MBandCompressorProcessor::midBand), -20.0f, 1.0e-3f);
    EXPECT_NEAR (threshold (MBandCompressorProcessor::highBand), -30.0f, 1.0e-3f);
    EXPECT_NEAR (param (*restored, MBandCompressorProcessor::midMixIndex).getParamValue(), 40.0f, 1.0e-3f);
    EXPECT_NEAR (param (*restored, MBandCompressorProcessor::loMixIndex).getParamValue(), 100.0f, 1.0e-3f);
}

} // namespace mBandCompressorTest

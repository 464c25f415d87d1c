/*
 * Checks an effect that runs a graphic equaliser followed by a soft clip and a low-pass, each with
 * its own switch, and that keeps the settings of an embedded compressor. Rendered tones are
 * compared with a stand-alone equaliser set to the same values, with the soft clip function
 * applied to that equaliser's output, or with the calculated response of the low-pass. Equaliser
 * values can be set on the effect or on the embedded processor, and the tests go both ways. A
 * restored copy is read only after its loading has ended.
 */
#include "effects/dynamics/ZestoraProcessor.h"
#include "framework/InternalPluginType.h"

#include "dsp/EffectTestSupport.h"
#include "support/MessagePump.h"

namespace zestoraTest
{
namespace
{
    // Nyquist is 22050 Hz here, so the tones at 16 and 17.5 kHz still fit below it.
    constexpr double rate = 44100.0;
    constexpr int blockSize = 256;

    // Already prepared when returned, so tests that change parameters afterwards settle the effect
    // before they render.
    std::unique_ptr<ZestoraProcessor> enabledZestora()
    {
        auto z = std::make_unique<ZestoraProcessor>();
        z->enabledParam.setParamValue (1.0f);
        z->prepareToPlay (rate, blockSize);
        return z;
    }

    // Both parameters are used as plain switches here, with no values between 0 and 1.
    void setStages (ZestoraProcessor& z, bool limit, bool filter)
    {
        z.getControlParameter (ZestoraProcessor::useLimiterIndex)->setParamValue (limit ? 1.0f : 0.0f);
        z.getControlParameter (ZestoraProcessor::filterMixIndex)->setParamValue (filter ? 1.0f : 0.0f);
    }
}

TEST (Zestora, ANewEffectIsOffWithFullMixAndPassesItsInput)
{
    auto z = InternalPlugin::CreatePluginInstance (ZESTORA_TYPE);
    ASSERT_NE (z, nullptr);
    EXPECT_EQ (z->getName(), "Zestora");
    EXPECT_EQ (z->getParameters().size(), 36);
    EXPECT_EQ (z->enabledParam.getParamValue(), 0.0f);
    EXPECT_EQ (z->mixParam.getParamValue(), 100.0f);
    EXPECT_EQ (z->getControlParameter (ZestoraProcessor::useLimiterIndex)->getParamValue(), 0.0f);
    EXPECT_EQ (z->getControlParameter (ZestoraProcessor::filterMixIndex)->getParamValue(), 1.0f);
    EXPECT_EQ (z->getControlParameter (ZestoraProcessor::useLimiterIndex)->getName(), "Limit");
    EXPECT_EQ (z->getControlParameter (ZestoraProcessor::filterMixIndex)->getName(), "Filter");

    z->prepareToPlay (rate, blockSize);
    effecttest::settle (*z, rate, blockSize);   // the output stage fades in
    // The filter switch starts at 1, and its low-pass would cut the 16 kHz tone heavily. That tone
    // arriving unchanged shows that a disabled effect skips its stages.
    const auto input = effecttest::tones ({ 440.0, 16000.0 }, 0.4, 8192, rate);
    const auto out = effecttest::render (*z, input, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (out.getSample (c, i), input.getSample (c, i), 1.0e-6f) << i;
}

TEST (Zestora, SoftClipLaw)
{
    // The values fit 1.5u - 0.5u³ with u = tanh(x) / tanh(1). For x = 0.5, u is 0.6068 and the
    // result 0.7985. The curve peaks at 1 for x = 1 and then falls, towards 0.8377 for large
    // inputs, so louder input does not mean louder output.
    const std::pair<float, float> cases[] { { 0.0f, 0.0f }, { 1.0f, 1.0f }, { -1.0f, -1.0f }, { 0.5f, 0.7985f },
                                            { -0.5f, -0.7985f }, { 1.5f, 0.9434f }, { 2.0f, 0.8846f }, { 100.0f, 0.8377f } };
    for (const auto& [in, out] : cases)
        EXPECT_NEAR (ZestoraProcessor::softClip (in), out, 1.0e-4f) << in;

    // Small signals are raised by 1.5 / tanh(1).
    EXPECT_NEAR (ZestoraProcessor::softClip (1.0e-4f) / 1.0e-4f, 1.9696f, 1.0e-3f);
}

TEST (Zestora, StagesFollowTheEqualiserAsTheirSwitchesSay)
{
    // The same equaliser settings in a stand-alone graphic equaliser are the reference.
    auto z = enabledZestora();
    z->getControlParameter (ZestoraProcessor::firstBandIndex + 20)->setParamValue (6.0f);
    GraphicEQProcessor reference;
    reference.getControlParameter (GraphicEQProcessor::firstBandIndex + 20)->setParamValue (6.0f);
    reference.prepareToPlay (rate, blockSize);
    effecttest::settle (reference, rate, blockSize);

    // The band copy and the equaliser's own parameter are one value.
    EXPECT_EQ (z->getEqualiser().getControlParameter (GraphicEQProcessor::firstBandIndex + 20)->getParamValue(), 6.0f);
    // Set on the embedded equaliser and read from the effect, the opposite direction to the band
    // above.
    z->getEqualiser().getControlParameter (GraphicEQProcessor::qIndex)->setParamValue (2.0f);
    EXPECT_NEAR (z->getControlParameter (ZestoraProcessor::qIndex)->getParamValue(), 2.0f, 1.0e-4f);
    reference.getControlParameter (GraphicEQProcessor::qIndex)->setParamValue (2.0f);

    const auto input = effecttest::tones ({ 220.0, 2500.0, 16000.0 }, 0.3, 16384, rate);
    const auto equalised = effecttest::render (reference, input, blockSize);

    struct Case { bool limit, filter; };
    for (const auto& c : { Case { false, false }, Case { true, false }, Case { false, true } })
    {
        // A new instance for each case, so no filter state or fade carries over from the one
        // before.
        auto fresh = enabledZestora();
        // The first instance is never rendered; it only supplies the settings. The stages must be
        // set after this copy, which would overwrite them.
        for (int i = 0; i < z->getNumParams(); ++i)
            fresh->getControlParameter (i)->setValue (z->getControlParameter (i)->getValue());
        setStages (*fresh, c.limit, c.filter);
        fresh->enabledParam.setParamValue (1.0f);
        effecttest::settle (*fresh, rate, blockSize);

        const auto out = effecttest::render (*fresh, input, blockSize);

        if (! c.filter)
        {
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                // The soft clip has no memory, so it can be applied to the reference sample by
                // sample. The low-pass shifts phase, so its case compares amplitudes instead.
                const auto e = equalised.getSample (0, i);
                ASSERT_NEAR (out.getSample (0, i), c.limit ? ZestoraProcessor::softClip (e) : e, 1.0e-5f) << i;
            }
        }
        else
        {
            // The 8 kHz Butterworth low-pass (bilinear, so 16 kHz near Nyquist is cut harder
            // than an octave above an analogue corner would be), 220 Hz passes.
            const auto r = std::tan (M_PI * 16000.0 / rate) / std::tan (M_PI * 8000.0 / rate);
            // The ratio of tangents is about 3.39, which gives roughly -21.3 dB. An analogue
            // second-order filter, with a ratio of 2, would give only -12.3 dB.
            const auto expected = -10.0 * std::log10 (1.0 + std::pow (r, 4.0));
            const auto window = 8192;
            // Divided by the equalised tone, not by the input, so the equaliser's own gain at that
            // frequency cancels out and the low-pass alone is measured.
            const auto high = effecttest::amplitudeAt (out, 0, 16000.0, rate, window) / effecttest::amplitudeAt (equalised, 0, 16000.0, rate, window);
            const auto low = effecttest::amplitudeAt (out, 0, 220.0, rate, window) / effecttest::amplitudeAt (equalised, 0, 220.0, rate, window);
            EXPECT_NEAR (effecttest::dB (high), expected, 0.5);
            EXPECT_NEAR (effecttest::dB (low), 0.0, 0.05);
        }
    }
}

TEST (Zestora, ItsEqualiserAtZeroDecibelsLeavesTheLevelsAlone)
{
    // Switched on, without its soft clip and low-pass: tones from the bottom to the top of the
    // range come out at their own level.
    auto z = enabledZestora();
    setStages (*z, false, false);
    effecttest::settle (*z, rate, blockSize);

    const double frequencies[] { 40.0, 1000.0, 1600.0, 9000.0, 17500.0 };
    for (const auto f : frequencies)
    {
        const auto input = effecttest::tones ({ f }, 0.25, 16384, rate);
        const auto out = effecttest::render (*z, input, blockSize);
        // Dividing by the input amplitude of 0.25 gives the gain, which may lie between about 0.94
        // and 1.06.
        EXPECT_NEAR (effecttest::dB (effecttest::amplitudeAt (out, 0, f, rate, 8192) / 0.25), 0.0, 0.5) << f << " Hz";
    }
}

TEST (Zestora, TheUnheardCompressorKeepsItsSettingsInScenes)
{
    ZestoraProcessor original;
    auto& compressor = original.getCompressor();
    // Starting values of the embedded compressor, read before anything is changed. The attack is
    // left alone from here on, so the restored copy must show 0.25 again.
    EXPECT_EQ (compressor.getControlParameter (CompressorProcessor::autoReleaseIndex)->getParamValue(), 1.0f);
    EXPECT_NEAR (compressor.getControlParameter (CompressorProcessor::attackIndex)->getParamValue(), 0.25f, 1.0e-4f);
    EXPECT_NEAR (compressor.getControlParameter (CompressorProcessor::softClipIndex)->getParamValue(), 1.0f, 1.0e-4f);
    EXPECT_EQ (compressor.getControlParameter (CompressorProcessor::autoMakeupIndex)->getParamValue(), 1.0f);

    compressor.getControlParameter (CompressorProcessor::thresholdIndex)->setParamValue (-33.0f);
    original.getControlParameter (ZestoraProcessor::firstBandIndex + 3)->setParamValue (-7.0f);
    // A property of the effect itself rather than a parameter, stored in the same tree that the
    // embedded processors add their states to.
    original.setNumMods (2);

    // The embedded processors' states do not wipe the effect's own properties.
    juce::ValueTree holder ("holder");
    original.saveToTree (holder);
    const auto scene = holder.getChildWithName (original.getPlugID());
    EXPECT_TRUE (scene.getChildWithName ("Compressor").isValid());
    EXPECT_TRUE (scene.getChildWithName ("GraphicEqualizer").isValid());
    // The default of -1 tells a property that is absent from one that was saved with another
    // number.
    EXPECT_EQ ((int) scene.getProperty ("numOfMods", -1), 2);

    auto copy = effecttest::restoredCopy (original, ZESTORA_TYPE);
    // A plain pointer for access to the embedded processors; the copy keeps ownership and must
    // outlive it.
    auto* restored = dynamic_cast<ZestoraProcessor*> (copy.get());
    ASSERT_TRUE (lumenara::test::pumpUntil ([restored] { return ! restored->isLoading(); }, 10000));
    EXPECT_NEAR (restored->getCompressor().getControlParameter (CompressorProcessor::thresholdIndex)->getParamValue(), -33.0f, 1.0e-3f);
    EXPECT_NEAR (restored->getCompressor().getControlParameter (CompressorProcessor::attackIndex)->getParamValue(), 0.25f, 1.0e-4f);
    // Band 3 was set on the effect and is read from the equaliser, so the two must still agree
    // after a restore.
    EXPECT_NEAR (restored->getEqualiser().getControlParameter (GraphicEQProcessor::firstBandIndex + 3)->getParamValue(), -7.0f, 1.0e-3f);
    EXPECT_EQ (restored->getNumMods(), 2);

    // Enabled, and with the soft clip on, so that the final rendering comparison runs through the
    // stages instead of passing the input.
    original.enabledParam.setParamValue (1.0f);
    original.getControlParameter (ZestoraProcessor::useLimiterIndex)->setParamValue (1.0f);
    effecttest::checkRoundTripAndRendering (original, ZESTORA_TYPE, rate, blockSize);
}

} // namespace zestoraTest

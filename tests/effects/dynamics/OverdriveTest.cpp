/*
 * Checks an overdrive effect from its starting state and fatten curve to its signal chain, the
 * harmonics of its shapers and its saved scenes. The rendering tests set parameters, prepare the
 * effect, feed it known tones in blocks and compare either single samples or the level of single
 * harmonics. For the chain without drive, the reference is built in the test itself from a gain, a
 * high-pass, a stand-alone equaliser and a compressor that take over the embedded processors'
 * values. Loading can go on after the call that starts it, so the restored copies are read only
 * once they report that they have finished.
 */
#include "effects/dynamics/OverdriveProcessor.h"
#include "framework/InternalPluginType.h"

#include "dsp/EffectTestSupport.h"
#include "support/MessagePump.h"

namespace overdriveTest
{
namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;

    // Returned enabled but not yet prepared: each caller sets its parameters first and then calls
    // prepareToPlay itself.
    std::unique_ptr<OverdriveProcessor> enabledOverdrive()
    {
        auto d = std::make_unique<OverdriveProcessor>();
        d->enabledParam.setParamValue (1.0f);
        return d;
    }

    // Copies normalised values index by index, so both processors need the same parameters in the
    // same order and with the same ranges. The count comes from the source alone.
    void copyParameters (InternalPlugin& from, InternalPlugin& to)
    {
        for (int i = 0; i < from.getNumParams(); ++i)
            to.getControlParameter (i)->setValue (from.getControlParameter (i)->getValue());
    }

    /** A compressor that leaves levels alone, so harmonics can be measured as made. */
    void neutralCompressor (OverdriveProcessor& d)
    {
        // At a ratio of 1 the level above the threshold rises as fast as the input, so no gain
        // reduction can change the proportion of harmonics to fundamental.
        d.getControlParameter (OverdriveProcessor::thresholdIndex)->setParamValue (0.0f);
        d.getControlParameter (OverdriveProcessor::ratioIndex)->setParamValue (1.0f);
    }
}

TEST (Overdrive, ANewInstanceIsOffAndPassesAudio)
{
    auto d = InternalPlugin::CreatePluginInstance (OVERDRIVE_TYPE);
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (d->getName(), "Ruveziriz 5");
    EXPECT_EQ (d->pluginId, 18);
    ASSERT_EQ (d->getParameters().size(), 15);

    // The order of both lists is the parameter index order. Ids and displayed names are checked
    // apart because they differ: "Low" is shown as "Lo", and "Gain" as "Post Gain".
    const char* ids[] { "intPlugEnabled", "Mix", "PreGain", "Fatten", "DistB", "DistC", "DistD", "DistE",
                        "Low", "Mid", "MidHi", "Hi", "Threshold", "Ratio", "Gain" };
    const char* shown[] { "Enabled", "Mix", "Pre Gain", "Fatten", "Dist B", "Dist C", "Dist D", "Dist E",
                          "Lo", "Mid", "Mid-Hi", "Hi", "Threshold", "Ratio", "Post Gain" };
    for (int i = 0; i < 15; ++i)
    {
        EXPECT_EQ (d->getControlParameter (i)->getId().toString(), ids[i]);
        EXPECT_EQ (d->getControlParameter (i)->getName(), shown[i]);
    }

    auto* pre = d->getControlParameter (OverdriveProcessor::preGainIndex);
    EXPECT_EQ (pre->getUnits(), "dB");
    // The arithmetic middle of -100 and 24 is -38 dB, so finding 0 dB at half travel proves that
    // the control's scale is skewed.
    EXPECT_FLOAT_EQ (pre->getMaxRange().start, -100.0f);
    EXPECT_FLOAT_EQ (pre->getMaxRange().end, 24.0f);
    EXPECT_NEAR (pre->getParamValueProp(), 0.5f, 1.0e-4f);   // 0 dB at mid travel
    EXPECT_NEAR (pre->getDefaultProportion(), OverdriveProcessor::preGainDefaultPosition, 1.0e-6f);

    d->prepareToPlay (rate, blockSize);
    // A render that still held the fade would miss the tolerance of 1e-6 in its first samples.
    effecttest::settle (*d, rate, blockSize);   // the output stage fades in
    const auto input = effecttest::tones ({ 110.0, 3000.0 }, 0.6, 8192, rate);
    const auto out = effecttest::render (*d, input, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (out.getSample (c, i), input.getSample (c, i), 1.0e-6f);
}

// The values fit (1 + k)x / (1 + k|x|) with k as the second argument. For x = 0.5 and k = 12 that
// is 6.5 / 7 = 0.92857. Full scale stays at 1, the sign is kept, and k = 0 returns the input.
TEST (Overdrive, FattenLaw)
{
    EXPECT_FLOAT_EQ (OverdriveProcessor::fatten (1.0f, 12.0f), 1.0f);
    EXPECT_NEAR (OverdriveProcessor::fatten (0.5f, 12.0f), 13.0f * 0.5f / 7.0f, 1.0e-6f);
    EXPECT_NEAR (OverdriveProcessor::fatten (-0.5f, 12.0f), -0.9285714f, 1.0e-6f);
    EXPECT_EQ (OverdriveProcessor::fatten (0.0f, 12.0f), 0.0f);
    EXPECT_FLOAT_EQ (OverdriveProcessor::fatten (0.3f, 0.0f), 0.3f);
}

TEST (Overdrive, WithoutDriveTheChainIsGainDcFilterEqualiserCompressorAndGain)
{
    auto d = enabledOverdrive();
    d->getControlParameter (OverdriveProcessor::preGainIndex)->setParamValue (6.0f);
    d->getControlParameter (OverdriveProcessor::postGainIndex)->setParamValue (3.0f);
    d->getControlParameter (OverdriveProcessor::lowIndex)->setParamValue (-9.0f);
    d->getControlParameter (OverdriveProcessor::thresholdIndex)->setParamValue (-24.0f);
    d->prepareToPlay (rate, blockSize);

    MultiBandEQProcessor eq;
    CompressorProcessor compressor;
    // Copied after the overdrive's own parameters are set, so the reference runs with the values
    // that the embedded processors really hold.
    copyParameters (d->getEqualiser(), eq);
    copyParameters (d->getCompressor(), compressor);
    eq.prepareToPlay (rate, blockSize);
    compressor.prepareToPlay (rate, blockSize);
    // All three pass through the same settling, so no start-up fade is left in one side of the
    // comparison. The casts give the braced list a single element type, which the loop needs.
    for (InternalPlugin* p : { (InternalPlugin*) d.get(), (InternalPlugin*) &eq, (InternalPlugin*) &compressor })
        effecttest::settle (*p, rate, blockSize);

    // One filter for each channel, since a filter object holds the state of a single signal.
    juce::dsp::IIR::Filter<float> dc[2];
    for (auto& f : dc)
    {
        f.coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, 5.0f);
        f.reset();
    }

    // 94 whole blocks, 24064 samples or about half a second, so the block loop below ends exactly
    // at the end of the input.
    auto input = effecttest::tones ({ 80.0, 900.0, 5000.0 }, 0.2, 94 * blockSize, rate);
    for (int i = 0; i < input.getNumSamples(); ++i)
        input.addSample (0, i, 0.05f);   // an offset for the DC blocker

    const auto out = effecttest::render (*d, input, blockSize);

    juce::MidiBuffer midi;
    // The order matters because the compressor depends on level: the pre gain (6 dB, a factor of
    // about 2) must come before it and the post gain after it, or the gain reduction would differ.
    const auto pre = juce::Decibels::decibelsToGain (6.0f), post = juce::Decibels::decibelsToGain (3.0f);
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        for (int c = 0; c < 2; ++c)
        {
            block.copyFrom (c, 0, input, c, start, blockSize);
            block.applyGain (c, 0, blockSize, pre);
            auto* x = block.getWritePointer (c);
            // Wraps the channel's own memory without copying, so the filter works in place on the
            // block.
            juce::dsp::AudioBlock<float> b (&x, 1, (size_t) blockSize);
            dc[c].process (juce::dsp::ProcessContextReplacing<float> (b));
        }
        eq.processBlock (block, midi);
        compressor.processBlock (block, midi);
        block.applyGain (post);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_NEAR (out.getSample (c, start + i), block.getSample (c, i), 1.0e-3f) << "channel " << c << " sample " << start + i;
    }
}

TEST (Overdrive, EachDistAddsItsOwnHarmonicAndFadesOutToSilence)
{
    // One cycle is 64 samples at 48 kHz, so the window of 9600 holds 150 cycles, and the harmonics
    // fit a whole number of times too. This keeps the strong fundamental from leaking into the
    // harmonic readings.
    constexpr double f0 = 750.0;   // whole cycles in the window
    const auto input = effecttest::tones ({ f0 }, 0.5, 19200, rate);
    constexpr int window = 9600;

    for (int shaper = 0; shaper < OverdriveProcessor::numShapers; ++shaper)
    {
        // Shaper 0 is measured at the 2nd harmonic, 1500 Hz, and shaper 1 at the 3rd, 2250 Hz.
        const auto harmonic = shaper + 2;
        auto d = enabledOverdrive();
        neutralCompressor (*d);
        d->getControlParameter (OverdriveProcessor::firstDistIndex + shaper)->setParamValue (100.0f);
        d->prepareToPlay (rate, blockSize);

        const auto out = effecttest::render (*d, input, blockSize);
        const auto fundamental = effecttest::amplitudeAt (out, 0, f0, rate, window);
        const auto level = effecttest::dB (effecttest::amplitudeAt (out, 0, harmonic * f0, rate, window) / fundamental);
        EXPECT_GT (level, -40.0) << "harmonic " << harmonic;

        // Only harmonics of the opposite parity must be absent. For the shaper of the 5th, the 2nd
        // and 4th are checked and the 3rd is passed over.
        for (int other = 2; other <= 5; ++other)
            if (other != harmonic && (other - harmonic) % 2 != 0)   // T5 also makes the 3rd, T4 the 2nd
                EXPECT_LT (effecttest::dB (effecttest::amplitudeAt (out, 0, other * f0, rate, window) / fundamental), -60.0)
                    << "harmonic " << other << " from Dist " << shaper;

        // Back at 0 % the harmonic fades out over 5 ms and the clean tone is left.
        d->getControlParameter (OverdriveProcessor::firstDistIndex + shaper)->setParamValue (0.0f);
        // The same instance goes on running, so this render includes the fade. The level is still
        // taken relative to the fundamental of the driven render.
        const auto after = effecttest::render (*d, input, blockSize);
        EXPECT_LT (effecttest::dB (effecttest::amplitudeAt (after, 0, harmonic * f0, rate, window) / fundamental), -80.0);
    }

    // Without any Dist the tone stays clean.
    auto clean = enabledOverdrive();
    neutralCompressor (*clean);
    clean->prepareToPlay (rate, blockSize);
    const auto out = effecttest::render (*clean, input, blockSize);
    const auto fundamental = effecttest::amplitudeAt (out, 0, f0, rate, window);
    for (int h = 2; h <= 5; ++h)
        EXPECT_LT (effecttest::dB (effecttest::amplitudeAt (out, 0, h * f0, rate, window) / fundamental), -80.0) << h;
}

TEST (Overdrive, ScenesKeepTheCompressorAndThePreGainShape)
{
    OverdriveProcessor original;
    // Attack is not among the overdrive's own 15 parameters, so it is set on the embedded
    // compressor and can return only through that processor's saved state.
    original.getCompressor().getControlParameter (CompressorProcessor::attackIndex)->setParamValue (42.0f);
    original.getControlParameter (OverdriveProcessor::preGainIndex)->setParamValue (-12.0f);
    original.getControlParameter (OverdriveProcessor::midIndex)->setParamValue (-5.0f);

    // A scene whose "PreGain" was saved with other units and range.
    juce::ValueTree holder ("holder");
    original.saveToTree (holder);
    auto scene = holder.getChildWithName (original.getPlugID());
    ASSERT_TRUE (scene.getChildWithName ("Compressor").isValid());
    ASSERT_TRUE (scene.getChildWithName ("MultiBandEQ").isValid());

    auto copy = std::make_unique<OverdriveProcessor>();
    // The copy's own parameter gets the foreign range and unit before loading, and must have dB
    // and -100 to 24 again afterwards.
    copy->getControlParameter (OverdriveProcessor::preGainIndex)->setMaxRange (0.0f, 1.0f);
    copy->getControlParameter (OverdriveProcessor::preGainIndex)->setUnits ("%");
    copy->loadFromTree (holder);
    ASSERT_TRUE (lumenara::test::pumpUntil ([&copy] { return ! copy->isLoading(); }, 10000));

    auto* pre = copy->getControlParameter (OverdriveProcessor::preGainIndex);
    EXPECT_EQ (pre->getUnits(), "dB");
    EXPECT_FLOAT_EQ (pre->getMaxRange().start, -100.0f);
    EXPECT_FLOAT_EQ (pre->getMaxRange().end, 24.0f);
    EXPECT_NEAR (copy->getCompressor().getControlParameter (CompressorProcessor::attackIndex)->getParamValue(), 42.0f, 1.0e-2f);
    // Mid was set on the overdrive but is read from the equaliser, so this covers the link between
    // the two as well as the saved value.
    EXPECT_NEAR (copy->getEqualiser().getControlParameter (MultiBandEQProcessor::midIndex)->getParamValue(), -5.0f, 1.0e-3f);

    const auto plain = effecttest::restoredCopy (original, OVERDRIVE_TYPE);
    ASSERT_TRUE (lumenara::test::pumpUntil ([&plain] { return ! plain->isLoading(); }, 10000));
    EXPECT_NEAR (plain->getControlParameter (OverdriveProcessor::preGainIndex)->getParamValue(), -12.0f, 1.0e-3f);

    // Switched on only now: a disabled instance passes its input, and the rendering comparison
    // would then not exercise the shapers.
    original.enabledParam.setParamValue (1.0f);
    original.getControlParameter (OverdriveProcessor::fattenIndex)->setParamValue (40.0f);
    original.getControlParameter (OverdriveProcessor::firstDistIndex + 1)->setParamValue (30.0f);
    effecttest::checkRoundTripAndRendering (original, OVERDRIVE_TYPE, rate, blockSize);
}

} // namespace overdriveTest

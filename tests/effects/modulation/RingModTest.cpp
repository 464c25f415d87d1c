/*
 * Runs the ring modulator without an editor and checks its sound, its display feed, its scenes and
 * its memory use. Most sound checks go through a helper that calls the inner block processing
 * directly and keeps the carrier of each block, so that the output can be compared with input and
 * carrier sample by sample. The scene test saves three different wave shapes and looks for each in
 * its own place after loading. The last test runs the full processing instead, with its stages
 * switched on. Processors have to be prepared before blocks are run through them.
 */
#include "effects/modulation/RingModProcessor.h"
#include "framework/InternalPluginType.h"

#include "dsp/EffectTestSupport.h"
#include "dsp/FFTTestSupport.h"
#include "effects/modulation/SpaceTestSupport.h"
#include "support/AllocationCount.h"
#include "support/MessagePump.h"

namespace ringModTest
{
namespace
{
    // At this rate the sample positions in the tests read as times: 24000 is half a second and
    // 12000 a quarter.
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    /** Runs the block itself and keeps the carrier each block used. */
    std::pair<juce::AudioBuffer<float>, juce::AudioBuffer<float>> modulate (RingModProcessor& r, const juce::AudioBuffer<float>& input)
    {
        juce::AudioBuffer<float> out (2, input.getNumSamples()), carrier (2, input.getNumSamples());
        juce::MidiBuffer midi;
        // Only whole blocks are processed. A remainder would leave the end of both results
        // unwritten, so callers pass lengths that are multiples of blockSize.
        for (int start = 0; start + blockSize <= input.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (2, blockSize);
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, input, c, start, blockSize);
            r.processBlock_internal (block, midi);
            // The carrier is copied before the next block runs, because the processor's buffer
            // holds the carrier of the latest block only.
            for (int c = 0; c < 2; ++c)
            {
                out.copyFrom (c, start, block, c, 0, blockSize);
                carrier.copyFrom (c, start, r.getCarrierBuffer(), c, 0, blockSize);
            }
        }
        return { out, carrier };
    }
}

TEST (RingMod, ParametersAndStartingSetUp)
{
    // Declared before the effect and so destroyed after it, which keeps the transport in place for
    // the effect's whole life.
    ffttest::SharedTransport transport;
    auto effect = InternalPlugin::CreatePluginInstance (RING_MOD_TYPE);
    ASSERT_NE (effect, nullptr);
    auto& r = dynamic_cast<RingModProcessor&> (*effect);
    EXPECT_EQ (r.getName(), "RingMod");
    EXPECT_EQ (r.pluginId, 35);

    const char* names[] { "Enabled", "Mix", "Freq", "Skew", "Phase", "Tone", "Tone Depth", "Flanger Enable", "Flanger Mix",
                          "Flanger F", "Flanger Feedback", "Chorus Enable", "Chorus Mix", "Chorus F", "Chorus Depth",
                          "Stereo Enable", "Stereo Mix", "Stereo Width", "Stereo Min", "Stereo Max" };
    ASSERT_EQ (r.getNumParams(), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (r.getControlParameter (i)->getName(), names[i]) << i;
    // Scenes are read by id and not by the name on the knob. The parameter shown as "Skew" is kept
    // as "Warp", so renaming the one must not change the other.
    EXPECT_EQ (r.getControlParameter (RingModProcessor::warpIndex)->getId().toString(), "Warp");
    EXPECT_EQ (r.getControlParameter (RingModProcessor::toneDepthIndex)->getId().toString(), "ToneDepth");

    for (const auto index : { RingModProcessor::flangerEnableIndex, RingModProcessor::chorusEnableIndex, RingModProcessor::stereoEnableIndex })
        EXPECT_EQ (r.getControlParameter (index)->getParamValue(), 0.0f);

    auto* freq = r.getControlParameter (RingModProcessor::freqIndex);
    EXPECT_EQ (freq->getUnits(), "meas");
    EXPECT_FLOAT_EQ (freq->getParamValue(), 1.0f);
    EXPECT_TRUE (r.getCarrier().getGenerator().stereo.load());
    EXPECT_EQ (r.getCarrier().getGenerator().waveType.load(), (int) WaveGenerator::sine);

    // These are read from the inner processors and not from the ring modulator's own parameters,
    // so they show that the starting values have arrived where the stages use them.
    EXPECT_NEAR (r.getStereoizer().getControlParameter (StereoizerProcessor::widthIndex)->getParamValue(), 0.5f, 1.0e-5f);
    EXPECT_NEAR (r.getChorus().getControlParameter (ChorusProcessor::depthIndex)->getValue(), 0.66f, 1.0e-5f);
    EXPECT_NEAR (r.getFlanger().getControlParameter (FlangerProcessor::feedbackIndex)->getValue(), 0.2f, 1.0e-5f);
}

TEST (RingMod, TheProductIsTwiceInputTimesCarrier)
{
    ffttest::SharedTransport transport;
    transport.shared->setDeviceSetup (rate, blockSize);

    // Runs once with the stereo stage off and once with it on: the stage may change the carrier,
    // but the output must be the product with that carrier either way.
    for (const auto stereo : { false, true })
    {
        RingModProcessor r;
        // The frequency is a length in measures. At 120 bpm a measure of four beats lasts 2
        // seconds, so 1/32 of it is 1/16 of a second, or 3000 samples at this rate.
        r.getControlParameter (RingModProcessor::freqIndex)->setParamValue (1.0f / 32.0f);   // 16 cycles a second at 120 bpm
        r.getControlParameter (RingModProcessor::stereoEnableIndex)->setParamValue (stereo ? 1.0f : 0.0f);
        r.prepareToPlay (rate, blockSize);
        // Checked before any block is run, because a carrier without its waves would make the
        // comparison below meaningless.
        ASSERT_TRUE (spacetest::wavesReady (r.getCarrier()));

        const auto input = effecttest::tones ({ 700.0 }, 0.5, 48 * blockSize, rate);
        const auto [out, carrier] = modulate (r, input);

        // The factor of 2 is part of the sound: an input of 0.25 against a carrier of -0.5 has to
        // give -0.25, not -0.125. The tolerance only allows for float rounding.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_NEAR (out.getSample (c, i), 2.0f * input.getSample (c, i) * carrier.getSample (c, i), 1.0e-6f) << c << " " << i;

        if (! stereo)
        {
            // A full sine on the left, the right a quarter cycle ahead: together on the unit circle.
            for (int i = 24000; i < carrier.getNumSamples(); i += 97)
                EXPECT_NEAR (std::hypot (carrier.getSample (0, i), carrier.getSample (1, i)), 1.0, 0.02) << i;
            EXPECT_NEAR (carrier.getMagnitude (0, 24000, 6000), 1.0f, 0.02f);
        }
    }

    // A carrier of 0 leaves silence.
    RingModProcessor silent;
    // The level is set before the processor is prepared, so there is no earlier block that ran
    // with another one.
    silent.getCarrier().amp().setParamValue (0.0f);
    silent.prepareToPlay (rate, blockSize);
    const auto [out, carrier] = modulate (silent, effecttest::tones ({ 700.0 }, 0.5, 24 * blockSize, rate));
    // 24 blocks are 12288 samples, so the last 288 are checked. They must be exactly zero, not
    // merely quiet.
    EXPECT_EQ (out.getMagnitude (0, 12000, out.getNumSamples() - 12000), 0.0f);
}

TEST (RingMod, DisplayFeed)
{
    RingModProcessor r;
    r.prepareToPlay (rate, blockSize);
    juce::MidiBuffer midi;

    // One value stands for 16 samples: 512 / 16 = 32. Nothing reads the queue in this test, so
    // each count below includes the values before it.
    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    r.processBlock_internal (block, midi);
    EXPECT_EQ (r.displayQueue->getNumReady(), 32);

    // 20 is not a multiple of 16, so the place where the next value is due moves on from block to
    // block: 20 - 16 = 4, then 4 + 20 - 16 = 8. With 8 as the start, 12 samples are left, fewer
    // than the 16 a value needs.
    juce::AudioBuffer<float> shortBlock (2, 20);
    shortBlock.clear();
    r.processBlock_internal (shortBlock, midi);   // counter 0: one value, then 4
    EXPECT_EQ (r.displayQueue->getNumReady(), 33);
    r.processBlock_internal (shortBlock, midi);   // counter 4: one value (n - p = 16), then 8
    EXPECT_EQ (r.displayQueue->getNumReady(), 34);
    r.processBlock_internal (shortBlock, midi);   // counter 8: n - p = 12, none
    EXPECT_EQ (r.displayQueue->getNumReady(), 34);
}

TEST (RingMod, ScenesKeepTheStagesAndBothLfoShapes)
{
    RingModProcessor original;
    original.getControlParameter (RingModProcessor::chorusDepthIndex)->setValue (0.3f);
    original.getControlParameter (RingModProcessor::flangerFeedbackIndex)->setValue (0.8f);
    original.getControlParameter (RingModProcessor::chorusEnableIndex)->setParamValue (1.0f);
    // The three generators get three different shapes, so a scene that mixed up their keys would
    // show on loading.
    original.getFlanger().getLFO().getGenerator().waveType = WaveGenerator::triangle;
    original.getChorus().getLFO().getGenerator().waveType = WaveGenerator::sawDown;
    original.getCarrier().getGenerator().waveType = WaveGenerator::sawUp;
    original.setNumMods (3);

    juce::ValueTree holder ("holder");
    // saveToTree adds the scene to the holder as a child named after the plugin's id, which is why
    // it is fetched by that name.
    original.saveToTree (holder);
    const auto scene = holder.getChildWithName (original.getPlugID());
    EXPECT_TRUE (scene.getChildWithName ("LFO").isValid());
    EXPECT_TRUE (scene.getChildWithName ("WaveGenProcessor").isValid());
    // The fallback of -1 makes a missing property fail the comparison with a clear value.
    EXPECT_EQ ((int) scene.getProperty ("numOfMods", -1), 3);

    auto copy = effecttest::restoredCopy (original, RING_MOD_TYPE);
    // The copy may still be loading when it is handed over; reading it earlier could show the
    // starting values. The wait has a limit, so a load that never ends fails the test instead of
    // hanging it.
    ASSERT_TRUE (lumenara::test::pumpUntil ([&copy] { return ! copy->isLoading(); }, 10000));
    auto& r = dynamic_cast<RingModProcessor&> (*copy);
    EXPECT_NEAR (r.getChorus().getControlParameter (ChorusProcessor::depthIndex)->getValue(), 0.3f, 1.0e-4f);
    EXPECT_NEAR (r.getFlanger().getControlParameter (FlangerProcessor::feedbackIndex)->getValue(), 0.8f, 1.0e-4f);
    EXPECT_EQ (r.getFlanger().getLFO().getGenerator().waveType.load(), (int) WaveGenerator::triangle);
    EXPECT_EQ (r.getChorus().getLFO().getGenerator().waveType.load(), (int) WaveGenerator::sawDown);
    EXPECT_EQ (r.getCarrier().getGenerator().waveType.load(), (int) WaveGenerator::sawUp);
    EXPECT_EQ (r.getNumMods(), 3);

    // The two rates must come back with their whole range open. A current range narrower than the
    // maximum would keep the knobs from reaching part of it.
    for (const auto index : { RingModProcessor::flangerFreqIndex, RingModProcessor::chorusFreqIndex })
    {
        auto* p = r.getControlParameter (index);
        EXPECT_EQ (p->getCurrentRange().start, p->getMaxRange().start);
        EXPECT_EQ (p->getCurrentRange().end, p->getMaxRange().end);
    }

    // A scene from before the flanger's own child: both LFOs take the shared keys.
    auto old = scene.createCopy();
    old.removeChild (old.getChildWithName ("Flanger"), nullptr);
    RingModProcessor older;
    older.loadScene (old);
    // The flanger was saved as a triangle, but that shape went with its child. What is left under
    // the shared keys is the chorus's falling saw, and the flanger takes it over.
    EXPECT_EQ (older.getFlanger().getLFO().getGenerator().waveType.load(), (int) WaveGenerator::sawDown);
}

TEST (RingMod, EveryStageOnNeverAllocates)
{
    // Where allocations cannot be counted, a total of 0 would prove nothing, so the test is
    // skipped rather than passed.
    if (! lumenara::test::ScopedAllocationCount::isAvailable())
        GTEST_SKIP();

    ffttest::SharedTransport transport;
    auto effect = InternalPlugin::CreatePluginInstance (RING_MOD_TYPE);
    // The stages are switched on before preparation, so that what they need can be set up there
    // and not in the counted blocks.
    for (const auto index : { RingModProcessor::flangerEnableIndex, RingModProcessor::chorusEnableIndex, RingModProcessor::stereoEnableIndex })
        effect->getControlParameter (index)->setParamValue (1.0f);
    effect->runsModulators = true;
    effect->prepareToPlay (rate, blockSize);

    juce::MidiBuffer midi;
    int allocations = 0;
    for (int block = 0; block < 40; ++block)
    {
        // Every fifth block has 100 samples instead of 512, as a host may send shorter blocks. The
        // buffer is made before the counter starts, since building it allocates memory itself.
        auto buffer = effecttest::tones ({ 440.0 }, 0.3, block % 5 == 4 ? 100 : blockSize, rate);
        const lumenara::test::ScopedAllocationCount counter;
        effect->processBlock (buffer, midi);
        // The first 8 blocks may still allocate while things settle. The other 32 count, seven
        // short ones among them, so a change of block size is covered as well.
        if (block >= 8)
            allocations += counter.get();
    }
    EXPECT_EQ (allocations, 0);
}

} // namespace ringModTest

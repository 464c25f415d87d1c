// The glitch machine against a moving host transport: what its slices replay, how their
// repeats fade, which way they play, what it tells the host of its tail, and its scene.

#include "effects/rhythm/GlitchProcessor.h"
#include "framework/FrameworkTestProcessors.h"
#include "framework/InternalPluginType.h"
#include "support/AllocationCount.h"

#include "RhythmTestSupport.h"

#include <gtest/gtest.h>

namespace glitchProcessorTest
{
using namespace rhythmtest;

namespace
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 64;
    constexpr int measure = 88200;   // 4/4 at 120 bpm
    // Rounded down from 5512.5, so step * sixteenth falls up to 7.5 samples early by step 15. The
    // tests leave room for that.
    constexpr int sixteenth = measure / 16;

    using P = GlitchProcessor;

    /** A glitch machine whose slices reach the output untouched: the envelope and the filter
        are out of the way and the dry stage is at its lowest. */
    std::unique_ptr<GlitchProcessor> makeGlitch()
    {
        // Not prepared here: each test first sets its parameters, then calls prepareToPlay with
        // the rate and block size it needs. Both random sources get a fixed seed, so that the
        // steps and the slices' choices repeat from run to run.
        auto glitch = std::unique_ptr<GlitchProcessor> (dynamic_cast<GlitchProcessor*> (InternalPlugin::CreatePluginInstance (GLITCH_MACHINE_TYPE).release()));
        glitch->getEnvelope().applyEnabled = false;
        glitch->getControlParameter (P::filterEnabledIndex)->setParamValue (0.0f);
        glitch->getControlParameter (P::dryIndex)->setParamValue (-80.0f);
        glitch->getSequencer().random.setSeed (3);
        glitch->getRandom().setSeed (4);
        return glitch;
    }

    void setChances (GlitchProcessor& glitch, float chance)
    {
        for (int i = 0; i < 16; ++i)
            glitch.getSequencer().setProbability (i, chance);
    }

    /** The index of the input ramp sample a value of the output came from. */
    double sourceIndex (float value, int length) { return (double) value * length - 1.0; }
}

TEST (GlitchMachine, WithoutChancesTheInputPassesAtTheDryVolume)
{
    Transport transport (rate, 120.0);
    // Taken from the factory and not from makeGlitch(), which would turn the dry stage down to -80
    // dB.
    auto glitch = std::unique_ptr<InternalPlugin> (InternalPlugin::CreatePluginInstance (GLITCH_MACHINE_TYPE));
    glitch->prepareToPlay (rate, 512);

    const auto input = ramp (2 * measure);
    const auto out = transport.render (*glitch, input, 512);
    // Only the second measure is compared, once the start has settled. 97 shares no factor with
    // the block size of 512, so the probes land at changing places within a block.
    for (int i = measure; i < 2 * measure; i += 97)
        ASSERT_NEAR (out.getSample (0, i), input.getSample (0, i), 1.0e-5f) << i;
}

TEST (GlitchMachine, EachCertainSixteenthReplaysTheSameSixteenthOfThePreviousMeasure)
{
    Transport transport (rate, 120.0);
    auto glitch = makeGlitch();
    setChances (*glitch, 1.0f);
    glitch->getControlParameter (P::repeatsIndex)->setParamValue (1.0f);
    // A sixteenth of a measure played once: the slice is as long as its step, and the next step's
    // slice takes over where it ends.
    glitch->getControlParameter (P::lengthIndex)->setParamValue (0.0625f);
    glitch->prepareToPlay (rate, blockSize);

    // The third measure is the one examined, since the measure it replays was itself preceded by a
    // full one.
    const auto length = 3 * measure;
    const auto out = transport.render (*glitch, ramp (length), blockSize);

    // In the middle of each sixteenth of the third measure the output is the input one
    // measure (and at most a block) earlier, in order.
    for (int step = 0; step < 16; ++step)
        for (int offset = 1500; offset < 4000; offset += 500)
        {
            // Offsets from 1500 to 3500 keep clear of both ends of the step, where one slice gives
            // way to the next.
            const auto i = 2 * measure + step * sixteenth + offset;
            // The ramp makes a sample's value tell its position: sample n holds (n + 1) / length,
            // which sourceIndex() turns back into n. That holds only for a slice at unity gain. A
            // dry signal at -80 dB can add up to 0.0001, or 26 samples of this ramp of 264600,
            // which fits in the 40 allowed beyond one block.
            const auto delay = i - sourceIndex (out.getSample (0, i), length);
            EXPECT_NEAR (delay, measure, blockSize + 40) << "step " << step << " offset " << offset;
        }
}

TEST (GlitchMachine, RepeatsLoseTheDecayEachPassAndThenFallSilent)
{
    Transport transport (rate, 120.0);
    auto glitch = makeGlitch();
    // Step 1 is the only one given a chance here, so its repeats can run out with no other slice
    // starting over them.
    glitch->getSequencer().setProbability (1, 1.0f);
    glitch->getControlParameter (P::repeatsIndex)->setParamValue (4.0f);
    glitch->getControlParameter (P::decayIndex)->setParamValue (3.0f);
    glitch->getControlParameter (P::lengthIndex)->setParamValue (0.015625f);   // 1/64 measure
    glitch->prepareToPlay (rate, blockSize);

    const auto out = transport.render (*glitch, constant (2 * measure, 0.5f), blockSize);

    // The search starts at the second measure, when the ring holds a full measure of the constant
    // input. The dry signal, 0.5 at -80 dB, is far below the threshold of 0.01, so the first
    // louder sample belongs to the slice.
    int onset = measure;
    while (std::abs (out.getSample (0, onset)) < 0.01f)
        ++onset;
    ASSERT_LT (onset, measure + 2 * sixteenth) << "the second measure's step 1 fires";

    // 1378 samples. The four passes take about one sixteenth together.
    const auto pass = measure / 64;
    // Read in the middle of each pass, away from its edges. Each pass is 3 dB below the one before
    // it: 0.5, 0.354, 0.251 and 0.177.
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR (out.getSample (0, onset + k * pass + pass / 2), 0.5f * std::pow (10.0f, -3.0f * k / 20.0f), 1.0e-3f) << "pass " << k;

    // This is where a fifth pass would lie; the first ten samples are left for the end of the
    // fourth.
    for (int i = onset + 4 * pass + 10; i < onset + 5 * pass; ++i)
        ASSERT_NEAR (out.getSample (0, i), 0.0f, 1.0e-3f) << "after the last pass, at " << i - onset;
    // The run ends on steps without a chance, so the sequencer no longer reports step 1 as the one
    // that fired.
    EXPECT_EQ (glitch->getSequencer().lastStep.load(), -1);
}

TEST (GlitchMachine, ReversedSlicesPlayBackwardsAndPitchedOnesForwardsAtTheirRate)
{
    // The expected rate is 2 to the power of shift / 12, with a minus sign for backwards. In the
    // second case both chances are certain and the slice still runs forwards: pitching wins over
    // reversing.
    const struct { float reverse, pitchChance, shift; double expectedRate; } cases[] = {
        { 100.0f, 0.0f, 0.0f, -1.0 },
        { 100.0f, 100.0f, 12.0f, 2.0 },
        { 0.0f, 100.0f, -12.0f, 0.5 },
    };

    for (const auto& c : cases)
    {
        Transport transport (rate, 120.0);
        auto glitch = makeGlitch();
        setChances (*glitch, 1.0f);
        glitch->getControlParameter (P::repeatsIndex)->setParamValue (1.0f);
        glitch->getControlParameter (P::lengthIndex)->setParamValue (0.0625f);
        glitch->getControlParameter (P::reverseChanceIndex)->setParamValue (c.reverse);
        glitch->getControlParameter (P::pitchChanceIndex)->setParamValue (c.pitchChance);
        glitch->getControlParameter (P::pitchShiftIndex)->setParamValue (c.shift);
        // Without a ramp the rate stays the same throughout the pass, so two probes are enough to
        // measure it.
        glitch->getControlParameter (P::pitchRampIndex)->setParamValue (0.0f);
        glitch->prepareToPlay (rate, blockSize);

        const auto length = 3 * measure;
        const auto out = transport.render (*glitch, ramp (length), blockSize);

        // Inside a pass the source moves at the slice's rate.
        const auto i = 2 * measure + 5 * sixteenth + 1200;
        // Taking the difference of two probes 100 samples apart cancels the slice's own delay, and
        // only the speed of reading is left. At double rate a sixteenth of source would last 2756
        // samples, so the probes at 1200 and 1300 still lie in the first pass.
        const auto step = sourceIndex (out.getSample (0, i + 100), length) - sourceIndex (out.getSample (0, i), length);
        EXPECT_NEAR (step / 100.0, c.expectedRate, 0.02) << "reverse " << c.reverse << " pitch " << c.shift;
    }
}

TEST (GlitchMachine, TheTailCoversEveryRepeat)
{
    Transport transport (rate, 120.0);
    auto glitch = makeGlitch();
    glitch->getControlParameter (P::repeatsIndex)->setParamValue (8.0f);
    glitch->getControlParameter (P::lengthIndex)->setParamValue (0.5f);
    glitch->prepareToPlay (rate, 512);
    // Eight repeats of half a measure, which is one second at 120 bpm in 4/4.
    EXPECT_NEAR (glitch->getTailLengthSeconds(), 8.0, 1.0e-3);
}

TEST (GlitchMachine, AStoppedTransportStopsTheCaptureAndASlicePlaysOn)
{
    Transport transport (rate, 120.0);
    auto glitch = makeGlitch();
    setChances (*glitch, 1.0f);
    // Sixteen repeats of a quarter measure are four measures, or eight seconds, so the slice
    // playing when the host stops is far from its end.
    glitch->getControlParameter (P::repeatsIndex)->setParamValue (16.0f);
    glitch->getControlParameter (P::lengthIndex)->setParamValue (0.25f);
    glitch->prepareToPlay (rate, blockSize);

    transport.render (*glitch, constant (measure + 3 * sixteenth, 0.5f), blockSize);
    ASSERT_GE (glitch->getSequencer().lastStep.load(), 0);

    transport.setPlaying (false);
    // The input is now silent, so whatever is heard must have been captured before the stop.
    const auto out = transport.render (*glitch, constant (4096, 0.0f), blockSize);
    EXPECT_EQ (glitch->getWritePosition(), 0);
    // Only the second half is measured, so that a short fade-out after the stop could not pass for
    // a slice that plays on.
    EXPECT_GT (out.getMagnitude (0, 2048, 2048), 0.1f) << "the slice goes on reading the ring";
}

TEST (GlitchMachine, ChancesFilterAndParametersComeBackFromTheHostState)
{
    auto original = makeGlitch();
    original->getSequencer().setProbability (2, 0.25f);
    original->getSequencer().setProbability (9, 1.0f);
    original->getControlParameter (P::repeatsIndex)->setParamValue (5.0f);
    original->getControlParameter (P::pitchShiftIndex)->setParamValue (-7.0f);
    // setValue takes the normalised value from 0 to 1, while setParamValue above takes the
    // parameter's own unit.
    original->getControlParameter (P::filterResIndex)->setValue (0.8f);
    original->getControlParameter (P::lfoFreqIndex)->setValue (0.7f);

    juce::MemoryBlock state;
    original->getStateInformation (state);
    const auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());
    // The filter is saved as a child of the processor's tree, and the chances are properties
    // beside it, named by their step counted from zero: prob9 is the one set to 1 above.
    EXPECT_TRUE (tree.getChildWithName ("AutoFilter").isValid());
    EXPECT_EQ ((float) tree["prob9"], 1.0f);
    EXPECT_TRUE (tree.hasProperty ("numOfMods")) << "the filter's state leaves this processor's own keys alone";

    auto restored = InternalPlugin::CreatePluginInstance (GLITCH_MACHINE_TYPE);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    // The state may still be on its way in when setStateInformation returns; comparing earlier
    // could read the defaults.
    ASSERT_TRUE (lumenara::test::waitUntilLoaded (*restored));

    auto& glitch = dynamic_cast<GlitchProcessor&> (*restored);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (glitch.getSequencer().getProbability (i), original->getSequencer().getProbability (i)) << i;
    for (int i = 0; i < original->getNumParams(); ++i)
        EXPECT_NEAR (glitch.getControlParameter (i)->getValue(), original->getControlParameter (i)->getValue(), 1.0e-4f)
            << original->getControlParameter (i)->getName();

    // Asked of the inner filter itself, to show that the restored value reached it and not only
    // the list of the glitch machine.
    EXPECT_EQ (glitch.getFilter().getControlParameter (AutoFilterProcessor::resIndex)->getValue(),
               original->getFilter().getControlParameter (AutoFilterProcessor::resIndex)->getValue());
    ASSERT_NE (glitch.getFilterLFO(), nullptr);
    EXPECT_EQ (glitch.getNumMods(), original->getNumMods()) << "a restored scene does not add a second LFO";
}

TEST (GlitchMachine, BlocksNeverAllocateAndSurviveMonoAndOddLengths)
{
    // At 137 bpm and 48 kHz steps and slices do not line up with the blocks, so they start and end
    // at changing places inside them.
    Transport transport (48000.0, 137.0);
    auto glitch = makeGlitch();
    setChances (*glitch, 0.7f);
    glitch->getControlParameter (P::reverseChanceIndex)->setParamValue (50.0f);
    glitch->getControlParameter (P::pitchChanceIndex)->setParamValue (50.0f);
    glitch->getControlParameter (P::pitchShiftIndex)->setParamValue (12.0f);
    glitch->getControlParameter (P::lengthIndex)->setParamValue (1.0f);
    // makeGlitch() had switched the envelope off; here it and the modulators run, so that their
    // work is covered as well.
    glitch->getEnvelope().applyEnabled = true;
    glitch->runsModulators = true;
    glitch->prepareToPlay (48000.0, 512);

    // There is no skip where allocations cannot be counted, because the checks on the output's
    // level are worth running there too.
    const auto countAllocations = lumenara::test::ScopedAllocationCount::isAvailable();
    juce::AudioBuffer<float> block (2, 512);
    int allocations = 0;
    for (int b = 0; b < 1500; ++b)
    {
        // Blocks 499, 999 and 1499 are mono. Lengths of 64 go before 333: block 77, a multiple of
        // both 7 and 11, gets 64. The buffer keeps its memory through these changes.
        block.setSize (b % 500 == 499 ? 1 : 2, b % 7 == 0 ? 64 : (b % 11 == 0 ? 333 : 512), false, false, true);
        for (int c = 0; c < block.getNumChannels(); ++c)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (c, i, 0.3f * (float) std::sin (0.01 * (i + b * 512)));

        const lumenara::test::ScopedAllocationCount counter;
        transport.process (*glitch, block);
        // The first nine blocks are left out of the count. The counter is read before the checks
        // below, so nothing they allocate is added.
        allocations += b > 8 ? counter.get() : 0;

        for (int c = 0; c < block.getNumChannels(); ++c)
            ASSERT_TRUE (std::isfinite (block.getMagnitude (c, 0, block.getNumSamples()))) << b;
        // The input peaks at 0.3, so this allows over 22 dB of gain for the filter's resonance and
        // overlapping signals, yet stops a level that runs away.
        ASSERT_LT (block.getMagnitude (0, 0, block.getNumSamples()), 4.0f) << b;
    }

    if (countAllocations)
        EXPECT_EQ (allocations, 0);
}

} // namespace glitchProcessorTest

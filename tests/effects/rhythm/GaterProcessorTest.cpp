// The chance gate against a moving host transport: which sixteenths open it, how the envelope
// drives the gate stage, what a pre-roll and a stopped host do, and its scene.

#include "effects/rhythm/views/GaterMachineUI.h"
#include "effects/rhythm/GaterProcessor.h"
#include "framework/ControlGrid.h"
#include "framework/InternalPluginType.h"
#include "support/AllocationCount.h"
#include "framework/FrameworkTestProcessors.h"

#include "RhythmTestSupport.h"

#include <gtest/gtest.h>

namespace gaterProcessorTest
{
using namespace rhythmtest;

namespace
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 441;   // 10 ms: a sixteenth at 120 bpm spans 12.5 blocks

    // Gives all sixteen steps the same chance. The seed is fixed, so a chance between 0 and 1
    // opens the same steps on each run.
    std::unique_ptr<GaterProcessor> makeGate (float chance)
    {
        auto gate = std::unique_ptr<GaterProcessor> (dynamic_cast<GaterProcessor*> (InternalPlugin::CreatePluginInstance (CHANCE_GATE_TYPE).release()));
        for (int i = 0; i < 16; ++i)
            gate->getSequencer().setProbability (i, chance);
        gate->getSequencer().random.setSeed (7);
        gate->prepareToPlay (rate, blockSize);
        return gate;
    }

    /** The envelope level after each block of a run. */
    std::vector<float> envelopeLevels (GaterProcessor& gate, Transport& transport, int blocks)
    {
        std::vector<float> levels;
        for (int b = 0; b < blocks; ++b)
        {
            // A fresh block each time, because process() works in place. The level is read once
            // the block is done, so a restart inside a block shows only through the value at its
            // end.
            auto block = constant (blockSize, 0.5f);
            transport.process (gate, block);
            levels.push_back (gate.getEnvelope().getCurrentEnvelopValue());
        }
        return levels;
    }
}

TEST (ChanceGate, WithEveryChanceAtZeroTheInputStaysAtMinus80dB)
{
    Transport transport (rate, 120.0);
    auto gate = makeGate (0.0f);

    // The gate's floor is an attenuation and not a mute: 0.5 at -80 dB is 0.00005, and the
    // tolerance is 2 % of that. The last sample of two seconds is taken, when the stage has long
    // settled.
    const auto out = transport.render (*gate, constant ((int) rate * 2, 0.5f), blockSize);
    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR (out.getSample (c, out.getNumSamples() - 1), 0.5f * std::pow (10.0f, -80.0f / 20.0f), 1.0e-6f);
    // -1 stands for no open step.
    EXPECT_EQ (gate->getSequencer().lastStep.load(), -1);
}

TEST (ChanceGate, EveryCertainSixteenthRestartsTheAttackAtTheFirstBlockInsideIt)
{
    Transport transport (rate, 120.0);
    auto gate = makeGate (1.0f);
    // 100 ms is ten blocks, slow enough for a restarted attack to be still far below the sustain
    // level when its block ends.
    gate->getControlParameter (0)->setParamValue (100.0f);   // "Attack" ms

    // 200 blocks of 10 ms are two seconds, the sixteenths 0 to 15.
    const auto levels = envelopeLevels (*gate, transport, 200);

    // The first control block that starts in a new sixteenth (5512.5 frames) restarts the
    // attack: the host block holding it ends within the attack's first 10 ms, below the
    // sustain level (or the peak) the block before it held. The first opening (block 13)
    // rises from silence.
    const auto restartFrame = [] (int sixteenth)
    {
        // The sixteenth's start is rounded up to a whole frame, then to the next multiple of the
        // control grid: a step that begins inside a control block is noticed only at the following
        // one.
        const auto start = (int) std::ceil (sixteenth * 5512.5);
        return (start + ControlGrid::frames - 1) / ControlGrid::frames * ControlGrid::frames;
    };

    int restarts = 0;
    for (int b = 1; b < 200; ++b)
    {
        // A block is 0.08 of a sixteenth, so this is the sixteenth after the one in which the
        // block starts. Both are tried: sixteenth 2 begins at frame 11025, exactly where block 25
        // starts, and is found as the current one, while sixteenth 3 begins at 16537.5, in the
        // middle of block 37 (16317 to 16757), and is found as the next.
        const auto sixteenth = (int) (b * 0.08) + 1;
        const auto newStep = restartFrame (sixteenth) / blockSize == b || restartFrame (sixteenth - 1) / blockSize == b;
        // 0.45 lies just under the sustain level of 0.5, so a restart is a fall through it from
        // one block's end to the next. The first opening comes from below and does not count as
        // one.
        const auto restarted = levels[(size_t) b] < 0.45f && levels[(size_t) b - 1] >= 0.45f;
        EXPECT_EQ (restarted, newStep && b > 13) << "block " << b;
        restarts += restarted ? 1 : 0;
    }
    EXPECT_EQ (restarts, 14);   // sixteenths 2 to 15 of the first two seconds
    // The run ends just before sixteenth 16, 125 ms after the last restart: the 100 ms attack and
    // the decay have to be over by then.
    EXPECT_NEAR (levels.back(), 0.5f, 1.0e-3f) << "between steps the gate holds the sustain level";
}

TEST (ChanceGate, TheGateStageFollowsTheEnvelopeFromMinus80ToPlus6dB)
{
    Transport transport (rate, 120.0);
    auto gate = makeGate (1.0f);
    gate->getControlParameter (0)->setParamValue (0.1f);

    // Into the first sixteenth that opens, then long enough at sustain for the stage to settle.
    transport.render (*gate, constant (6000, 0.5f), blockSize);
    // The 6000 frames before this end some 490 frames after the sixteenth's start at 5512.5. These
    // 4410 end at 10410, before the next one at 11025 could restart the attack.
    auto out = transport.render (*gate, constant (4410, 0.5f), blockSize);
    // The envelope's sustain of 0.5 stands for -12 dB, not for the middle of the range in
    // decibels, which would be -37 dB. The expected sample is 0.5 * 0.251, about 0.126.
    const auto sustain = 0.5f * std::pow (10.0f, -12.0f / 20.0f);
    EXPECT_NEAR (out.getSample (0, 4409), sustain, 0.01f);
    // The stage's parameter is checked as well as the audio, since the envelope drives the gate
    // through it.
    EXPECT_NEAR (gate->getGateNode().volume.getParamValue(), -12.0f, 0.1f);
}

TEST (ChanceGate, APreRollKeepsTheGateShutAndClosesAnOpenOne)
{
    Transport transport (rate, 120.0, -2.0);
    auto gate = makeGate (1.0f);
    gate->getControlParameter (0)->setParamValue (1.0f);

    // A quarter note is 50 blocks, so 95 blocks cover 1.9 of the two quarter notes of pre-roll.
    // Even with each chance at 1 nothing may open before position 0.
    const auto levels = envelopeLevels (*gate, transport, 95);   // up to quarter note -0.1
    for (auto level : levels)
        ASSERT_EQ (level, 0.0f);
    EXPECT_EQ (gate->getSequencer().lastStep.load(), -1);

    // Five of these blocks finish the pre-roll and five play 50 ms of step 0, many times the 1 ms
    // attack.
    envelopeLevels (*gate, transport, 10);   // into the first sixteenth of the music
    EXPECT_EQ (gate->getSequencer().lastStep.load(), 0);
    EXPECT_GT (gate->getEnvelope().getCurrentEnvelopValue(), 0.4f);

    // Two blocks after the jump the position is still negative, at -0.96. The release takes time,
    // so its phase is checked and not a level of zero.
    transport.moveTo (-1.0);
    envelopeLevels (*gate, transport, 2);
    EXPECT_TRUE (gate->getEnvelope().isInRelease()) << "a jump back into the pre-roll closes the gate";
}

TEST (ChanceGate, AStoppedHostKeepsTheGateAsItWas)
{
    Transport transport (rate, 120.0, 0.2);
    auto gate = makeGate (1.0f);
    gate->getControlParameter (0)->setParamValue (1.0f);
    // 30 blocks are 0.6 of a quarter note: the run ends at 0.8, just inside the step that begins
    // at 0.75, with the gate open.
    envelopeLevels (*gate, transport, 30);
    const auto open = gate->getEnvelope().getCurrentEnvelopValue();
    ASSERT_GT (open, 0.4f);

    transport.setPlaying (false);
    // One second, the length of eight sixteenths: neither a release nor a new attack may come from
    // a clock that stands still.
    const auto levels = envelopeLevels (*gate, transport, 100);
    EXPECT_FALSE (gate->getEnvelope().isInRelease());
    EXPECT_NEAR (levels.back(), 0.5f, 1.0e-3f);
}

TEST (ChanceGate, ChancesAndTimesComeBackFromTheHostState)
{
    auto original = makeGate (0.0f);
    original->getSequencer().setProbability (5, 0.625f);
    original->getSequencer().setProbability (15, 1.0f);
    original->getControlParameter (0)->setParamValue (250.0f);
    original->getControlParameter (1)->setParamValue (1200.0f);

    juce::MemoryBlock state;
    original->getStateInformation (state);

    // Taken straight from the factory, without makeGate's settings, so that the zero chances too
    // have to come out of the state.
    auto restored = InternalPlugin::CreatePluginInstance (CHANCE_GATE_TYPE);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_TRUE (lumenara::test::waitUntilLoaded (*restored));

    auto& gate = dynamic_cast<GaterProcessor&> (*restored);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (gate.getSequencer().getProbability (i), original->getSequencer().getProbability (i)) << i;

    // No block has run on the restored gate, so the envelope's millisecond values are brought up
    // to date from the parameters by hand before they are read.
    gate.getEnvelope().refreshAllParams();
    EXPECT_NEAR (gate.getEnvelope().attackMs.load(), 250.0f, 0.5f);
    EXPECT_NEAR (gate.getEnvelope().releaseMs.load(), 1200.0f, 1.0f);
}

TEST (ChanceGate, TheEditorShowsTheChancesOverTwoKnobs)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto gate = makeGate (0.0f);
    std::unique_ptr<juce::Component> editor (gate->createNativeUI());
    auto& ui = dynamic_cast<GaterMachineUI&> (*editor);

    EXPECT_EQ (ui.getWidth(), 450);
    EXPECT_EQ (ui.getSequenceView().getBounds(), juce::Rectangle<int> (0, 0, 450, 100));
    // Square knobs under it, ending with the view.
    EXPECT_EQ (ui.getKnob (0)->getBounds(), juce::Rectangle<int> (0, 105, 95, 95));
    // The second knob starts at x = 95, where the first ends; both end at y = 200, 5 pixels of gap
    // and 95 of knob below the sequence view.
    EXPECT_EQ (ui.getKnob (1)->getBounds(), juce::Rectangle<int> (95, 105, 95, 95));
}

TEST (ChanceGate, BlocksNeverAllocate)
{
    if (! lumenara::test::ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "the sanitizer's allocator is in place";

    Transport transport (48000.0, 120.0);
    // At a chance of one half the run, almost three seconds long, goes through steps that open the
    // gate and steps that do not.
    auto gate = makeGate (0.5f);
    gate->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> block (2, 512);
    int allocations = 0;
    for (int b = 0; b < 300; ++b)
    {
        // Each seventh block has only 64 samples. The last argument lets the buffer keep its
        // memory when it shrinks and grows again.
        block.setSize (2, b % 7 == 0 ? 64 : 512, false, false, true);
        juce::FloatVectorOperations::fill (block.getWritePointer (0), 0.3f, block.getNumSamples());
        juce::FloatVectorOperations::fill (block.getWritePointer (1), 0.3f, block.getNumSamples());
        const lumenara::test::ScopedAllocationCount counter;
        transport.process (*gate, block);
        allocations += b > 4 ? counter.get() : 0;
    }
    EXPECT_EQ (allocations, 0);
}

} // namespace gaterProcessorTest

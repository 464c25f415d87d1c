// Evaluating a modulator runs on the audio thread, where allocating or freeing memory may
// block.

#include "ModTestSupport.h"
#include "support/AllocationCount.h"

#include "framework/GainProcessor.h"
#include "framework/InternalPlugin.h"
#include "support/MessagePump.h"
#include "modulation/SeqMod.h"
#include "modulation/WaveGenMod.h"

#include <cstdlib>

namespace audioThreadAllocationTest
{
using namespace lumenara::test;
using lumenara::test::pumpUntil;

using AudioThreadAllocation = ModulatorTest;

// The loop covers the kinds from LFO to MIDI by number and asks createModulator for each.
// Creation, state registration and settings all happen before the counter exists, so just the four
// processAutomation calls are measured.
TEST_F (AudioThreadAllocation, NoKindAllocatesWhileEvaluating)
{
    if (! lumenara::test::ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "the sanitizer's allocator is in place";

    setRate (48000.0);
    setTransport (120.0, 3.0);

    for (int kind = AutoMod::LFO; kind <= AutoMod::MIDI; ++kind)
    {
        auto mod = InternalPlugin::createModulator (kind);
        ASSERT_NE (mod, nullptr);
        AutoMod::ModState::Ptr state (new AutoMod::ModState());
        state->isPrimary = true;
        mod->addState (state);

        // The primary state replaces the modulator's own state as its current one; held here,
        // the own state is not released inside the measured blocks (the base class's concern).
        const auto ownState = mod->getCurrentState();

        // The gesture and its two data points are supplied before counting starts, so any storage
        // they need is not charged to the evaluation.
        if (auto* seq = dynamic_cast<SeqMod*> (mod.get()))
        {
            seq->setGesturing (true);
            seq->setAutomationData (0.0f, 1.0f);
            seq->setAutomationData (0.7f, -1.0f);
        }

        if (auto* lfo = dynamic_cast<WaveGenMod*> (mod.get()))
            lfo->syncParam.setParamValue (1.0f);

        // Declared outside the counter's scope so that the number outlives it. The check waits
        // until counting has ended, because a failing expectation allocates while it builds its
        // message.
        int allocations = 0;
        {
            const lumenara::test::ScopedAllocationCount counter;

            // The input goes high, low, high, then 0.2, so the blocks include changes in both
            // directions. One rise arrives with zero samples, where there is no frame to write but
            // the state is still evaluated.
            for (auto [samples, input] : { std::pair { AutoMod::ModState::reservedSamples, 1.0f },
                                           std::pair { 512, 0.0f }, std::pair { 0, 1.0f }, std::pair { 64, 0.2f } })
            {
                state->numSamples = samples;
                state->inputValue = input;
                mod->processAutomation (state);
            }

            allocations = counter.get();
        }

        EXPECT_EQ (allocations, 0) << "kind " << kind;
        mod->removeState (state);
    }
}

TEST_F (AudioThreadAllocation, AMastersWholeBlockWithManyModulatorsAllocatesNothing)
{
    if (! lumenara::test::ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "the sanitizer's allocator is in place";

    // A master of the framework with 32 LFOs on its parameters, warmed up, then measured.
    GainProcessor master;
    master.setAsMasterProcessor (true);
    master.initParams();
    master.prepareToPlay (48000.0, 512);
    // Messages are pumped until loading ends, and the modulators are assigned only after that.
    ASSERT_TRUE (pumpUntil ([&] { return ! master.isLoading(); }));

    master.setNumMods (32);
    for (int i = 0; i < 32; ++i)
    {
        master.setMod (i, AutoMod::LFO);
        // All 32 LFOs act on the same parameter, at 0.01 each, so their scalars add up to 0.32.
        master.getControlParameter (0)->getParam()->setModScalar (i, 0.01f);
    }

    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    // processBlock works in place, so the input is rebuilt on each call: silence with a single 0.5
    // sample on the first channel. Both buffers are created outside and reused.
    auto block = [&]
    {
        audio.clear();
        audio.setSample (0, 0, 0.5f);
        midi.clear();
        master.processBlock (audio, midi);
    };

    // These 20 blocks, about 213 ms of audio at 48 kHz, let first-use allocations happen
    // uncounted. The 50 measured blocks then show the steady state.
    for (int i = 0; i < 20; ++i)
        block();

    int allocations = 0;
    {
        const lumenara::test::ScopedAllocationCount counter;
        for (int i = 0; i < 50; ++i)
            block();
        allocations = counter.get();
    }

    EXPECT_EQ (allocations, 0);
}

} // namespace audioThreadAllocationTest

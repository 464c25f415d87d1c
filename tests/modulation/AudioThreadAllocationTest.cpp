// Evaluating a modulator runs on the audio thread, where allocating or freeing memory may
// block. This program counts the allocations and releases made on the calling thread while a
// block is evaluated; it replaces the global operator new and delete for the whole test program,
// which changes nothing for the other tests.

#include "ModTestSupport.h"

#include "framework/GainProcessor.h"
#include "framework/InternalPlugin.h"
#include "support/MessagePump.h"
#include "modulation/SeqMod.h"
#include "modulation/WaveGenMod.h"

#include <cstdlib>
#include <new>

namespace
{
    thread_local int countingDepth = 0;
    thread_local int allocationCount = 0;

    struct ScopedAllocationCount
    {
        ScopedAllocationCount()  { ++countingDepth; allocationCount = 0; }
        ~ScopedAllocationCount() { --countingDepth; }
    };

    void noteAllocation() noexcept
    {
        if (countingDepth > 0)
            ++allocationCount;
    }
}

// Sanitizers bring their own allocator, which must not be replaced; the counts are skipped there.
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define LUMENARA_COUNTS_ALLOCATIONS 0
#else
 #define LUMENARA_COUNTS_ALLOCATIONS 1

void* operator new (std::size_t size)
{
    noteAllocation();
    if (auto* p = std::malloc (size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc (size != 0 ? size : 1);
}

void operator delete (void* p) noexcept
{
    if (p != nullptr)
        noteAllocation();
    std::free (p);
}

void operator delete (void* p, std::size_t) noexcept
{
    operator delete (p);
}

void operator delete (void* p, const std::nothrow_t&) noexcept
{
    operator delete (p);
}
#endif

using namespace lumenara::test;
using lumenara::test::pumpUntil;

using AudioThreadAllocation = ModulatorTest;

TEST_F (AudioThreadAllocation, NoKindAllocatesWhileEvaluating)
{
    if (! LUMENARA_COUNTS_ALLOCATIONS)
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

        if (auto* seq = dynamic_cast<SeqMod*> (mod.get()))
        {
            seq->setGesturing (true);
            seq->setAutomationData (0.0f, 1.0f);
            seq->setAutomationData (0.7f, -1.0f);
        }

        if (auto* lfo = dynamic_cast<WaveGenMod*> (mod.get()))
            lfo->syncParam.setParamValue (1.0f);

        int allocations = 0;
        {
            const ScopedAllocationCount counter;

            for (auto [samples, input] : { std::pair { AutoMod::ModState::reservedSamples, 1.0f },
                                           std::pair { 512, 0.0f }, std::pair { 0, 1.0f }, std::pair { 64, 0.2f } })
            {
                state->numSamples = samples;
                state->inputValue = input;
                mod->processAutomation (state);
            }

            allocations = allocationCount;
        }

        EXPECT_EQ (allocations, 0) << "kind " << kind;
        mod->removeState (state);
    }
}

TEST_F (AudioThreadAllocation, AMastersWholeBlockWithManyModulatorsAllocatesNothing)
{
    if (! LUMENARA_COUNTS_ALLOCATIONS)
        GTEST_SKIP() << "the sanitizer's allocator is in place";

    // A master of the framework with 32 LFOs on its parameters, warmed up, then measured.
    GainProcessor master;
    master.setAsMasterProcessor (true);
    master.initParams();
    master.prepareToPlay (48000.0, 512);
    ASSERT_TRUE (pumpUntil ([&] { return ! master.isLoading(); }));

    master.setNumMods (32);
    for (int i = 0; i < 32; ++i)
    {
        master.setMod (i, AutoMod::LFO);
        master.getControlParameter (0)->getParam()->setModScalar (i, 0.01f);
    }

    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    auto block = [&]
    {
        audio.clear();
        audio.setSample (0, 0, 0.5f);
        midi.clear();
        master.processBlock (audio, midi);
    };

    for (int i = 0; i < 20; ++i)
        block();

    int allocations = 0;
    {
        const ScopedAllocationCount counter;
        for (int i = 0; i < 50; ++i)
            block();
        allocations = allocationCount;
    }

    EXPECT_EQ (allocations, 0);
}

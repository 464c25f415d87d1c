// The bit crusher's and the envelope follower's blocks run on the audio thread, where
// allocating or freeing memory may block. This file counts the allocations and releases made
// on the calling thread while blocks run; it replaces the global operator new and delete for
// the whole test program, which changes nothing for the other tests.

#include "effects/dynamics/BitCrusherProcessor.h"
#include "framework/InternalPluginType.h"

#include <gtest/gtest.h>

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

TEST (CrusherFollowerAllocation, BlocksOfThePreparedLengthOrShorterNeverAllocate)
{
    if (! LUMENARA_COUNTS_ALLOCATIONS)
        GTEST_SKIP() << "the sanitizer's allocator is in place";

    const auto setUpHeavy = [] (InternalPlugin& p)
    {
        for (auto [name, value] : { std::pair { "Noise", 0.0f }, std::pair { "Rate Redux", 50.0f },
                                    std::pair { "Spread", 200.0f }, std::pair { "Amp", 100.0f } })
            p.getParameterByName (name)->setParamValue (value);
    };

    const struct { int type; bool heavy; const char* what; } cases[] = {
        { BITCRUSHER_TYPE, false, "bit crusher at its defaults" },
        { BITCRUSHER_TYPE, true, "bit crusher with loud noise, a hold, full spread and a sweeping LFO" },
        { ENVELOPE_FOLLOWER_TYPE, false, "envelope follower" },
    };

    for (const auto& c : cases)
    {
        auto effect = InternalPlugin::CreatePluginInstance (c.type);
        effect->runsModulators = true;   // as in an effect slot: the LFO sweeps the noise filter
        effect->enabledParam.setParamValue (1.0f);
        if (c.heavy)
            setUpHeavy (*effect);
        effect->prepareToPlay (48000.0, 512);

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        auto fill = [&buffer] (int block, int length)
        {
            buffer.setSize (2, length, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    buffer.setSample (ch, i, (block % 3 == 2 ? 0.001f : 0.5f) * (float) std::sin (0.03 * (i + block * 512)));
        };

        // The first blocks may settle what a preparation leaves to them.
        for (int block = 0; block < 8; ++block)
        {
            fill (block, 512);
            effect->processBlock (buffer, midi);
        }

        int allocations = 0;
        for (int block = 8; block < 40; ++block)
        {
            fill (block, block % 5 == 0 ? 100 : 512);   // a shorter block now and then
            const ScopedAllocationCount counter;
            effect->processBlock (buffer, midi);
            allocations += allocationCount;
        }

        EXPECT_EQ (allocations, 0) << c.what;
    }
}

// The bit crusher's and the envelope follower's blocks run on the audio thread, where
// allocating or freeing memory may block.

#include "effects/dynamics/BitCrusherProcessor.h"
#include "framework/InternalPluginType.h"

#include "support/AllocationCount.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace crusherFollowerAllocationTest
{
TEST (CrusherFollowerAllocation, BlocksOfThePreparedLengthOrShorterNeverAllocate)
{
    if (! lumenara::test::ScopedAllocationCount::isAvailable())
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
            const lumenara::test::ScopedAllocationCount counter;
            effect->processBlock (buffer, midi);
            allocations += counter.get();
        }

        EXPECT_EQ (allocations, 0) << c.what;
    }
}

} // namespace crusherFollowerAllocationTest

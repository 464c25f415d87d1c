// The drive and curve-dynamics effects' blocks run on the audio thread, where allocating or
// freeing memory may block.

#include "effects/dynamics/MoravelleAP.h"
#include "framework/InternalPluginType.h"

#include "dsp/FFTTestSupport.h"
#include "support/AllocationCount.h"

#include <gtest/gtest.h>

namespace driveDynamicsAllocationTest
{
// Runs each drive effect through 40 blocks and counts the allocations made inside the last 32
// calls to processBlock. Settings go in before prepareToPlay, and eight uncounted blocks follow
// it, so one-time set-up stays out of the total. Loud, quiet, full and short blocks, plus one
// parameter change, vary what the counted calls must handle.
TEST (DriveDynamicsAllocation, BlocksOfThePreparedLengthOrShorterNeverAllocate)
{
    if (! lumenara::test::ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "the sanitizer's allocator is in place";

    ffttest::SharedTransport transport;   // playing: the history queues are fed too

    const struct { int type; std::vector<std::pair<const char*, float>> settings; const char* what; } cases[] = {
        { ZESTORA_TYPE, { { "Limit", 1.0f }, { "Filter", 1.0f } }, "Zestora with both stages" },
        { OVERDRIVE_TYPE, { { "Fatten", 100.0f }, { "Dist B", 50.0f }, { "Dist C", 50.0f }, { "Dist D", 50.0f }, { "Dist E", 50.0f },
                            { "Threshold", -30.0f } }, "Ruveziriz 5 with every generator" },
        { MORAVELLE_TYPE, { { "Lo Crossover", 200.0f }, { "Hi Crossover", 5000.0f }, { "Auto", 1.0f }, { "Peak", 1.0f },
                            { "Drive", 12.0f } }, "Moravelle with its split and automatic release" },
    };

    for (const auto& c : cases)
    {
        auto effect = InternalPlugin::CreatePluginInstance (c.type);
        effect->runsModulators = true;
        effect->enabledParam.setParamValue (1.0f);
        for (const auto& [name, value] : c.settings)
            effect->getParameterByName (name)->setParamValue (value);
        // The cast gives null for the other two effects, so only Moravelle gets morphing and its
        // automatic controls.
        if (auto* m = dynamic_cast<MoravelleAP*> (effect.get()))
        {
            m->setMorphEnabled (true);
            m->getControlParameter (MoravelleAP::autoReleaseIndex)->setParamValue (1.0f);
            m->getControlParameter (MoravelleAP::autoMakeupIndex)->setParamValue (1.0f);
        }
        effect->prepareToPlay (48000.0, 512);

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        auto fill = [&buffer] (int block, int length)
        {
            // The last argument keeps the storage already allocated when a 100-sample block
            // shrinks the buffer.
            buffer.setSize (2, length, false, false, true);
            // Every third block peaks near -60 dB instead of -6 dB, so levels jump both ways
            // between blocks.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    buffer.setSample (ch, i, (block % 3 == 2 ? 0.001f : 0.5f) * (float) std::sin (0.03 * (i + block * 512)));
        };

        for (int block = 0; block < 8; ++block)
        {
            fill (block, 512);
            effect->processBlock (buffer, midi);
        }

        int allocations = 0;
        for (int block = 8; block < 40; ++block)
        {
            fill (block, block % 5 == 0 ? 100 : 512);
            // Set before the counter exists, so only the block's response to the change is
            // counted. Block 20 is also short and quiet (20 % 5 is 0, 20 % 3 is 2).
            if (block == 20)
                effect->getParameterByName (c.type == MORAVELLE_TYPE ? "Lo Crossover" : "Mix")->setParamValue (c.type == MORAVELLE_TYPE ? 400.0f : 90.0f);
            // Declared after the fill, so the test's own work is not counted.
            const lumenara::test::ScopedAllocationCount counter;
            effect->processBlock (buffer, midi);
            allocations += counter.get();
        }

        EXPECT_EQ (allocations, 0) << c.what;
    }
}

} // namespace driveDynamicsAllocationTest

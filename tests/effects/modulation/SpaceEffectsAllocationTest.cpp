// The modulation, delay and space effects run on the audio thread, where allocating or freeing
// memory may block: not at their defaults, not at their heaviest, not while a delay time moves
// and not while a new impulse is being swapped in.

#include "SpaceTestSupport.h"

#include "effects/modulation/WispcatchProcessor.h"
#include "framework/InternalPluginType.h"
#include "support/AllocationCount.h"
#include "support/TestFolders.h"

#include <functional>

namespace spaceEffectsAllocationTest
{
namespace
{
    // Sets a parameter by its name, in its own units and not normalised. The assertion leaves only
    // this helper, so a wrong name is reported as a failure while the test itself runs on.
    void set (InternalPlugin& p, const char* name, float plain)
    {
        auto* param = p.getParameterByName (name);
        ASSERT_NE (param, nullptr) << name;
        param->setParamValue (plain);
    }

    // Writes 192000 samples of noise, four seconds at 48 kHz, fading by a factor of e each second
    // to about 0.009 at the end. The fixed seed makes the same file on every run.
    juce::File longImpulse()
    {
        const auto file = lumenara::test::makeTempFolder ("allocation").getChildFile ("three-seconds.wav");
        juce::AudioBuffer<float> h (1, 4 * 48000);
        juce::Random random (9);
        for (int i = 0; i < h.getNumSamples(); ++i)
            h.setSample (0, i, (random.nextFloat() - 0.5f) * std::exp (-1.0f * (float) i / 48000.0f));
        spacetest::writeWav (file, h, 48000.0);
        return file;
    }
}

TEST (SpaceEffectsAllocation, BlocksOfThePreparedLengthOrShorterNeverAllocate)
{
    // Without a working counter a total of zero would prove nothing, so the test is skipped
    // instead of passed.
    if (! lumenara::test::ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "the sanitizer's allocator is in place";

    const auto impulse = longImpulse();

    const struct
    {
        int type;
        const char* what;
        // Runs once, after preparation; eachBlock runs before every measured block, outside the
        // counting. Either may be empty, and calling an empty std::function throws, hence the
        // checks before both calls.
        std::function<void (InternalPlugin&)> setUp;
        std::function<void (InternalPlugin&, int)> eachBlock;
    } cases[] = {
        { TREMOLO_TYPE, "tremolo", {}, {} },
        { VIBRATO_TYPE, "vibrato, deepest and moving", [] (InternalPlugin& p) { set (p, "Depth", 100.0f); set (p, "Delay", 40.0f); },
          [] (InternalPlugin& p, int block) { set (p, "Depth", block % 2 == 0 ? 100.0f : 20.0f); } },
        { CHORUS_TYPE, "chorus, deepest", [] (InternalPlugin& p) { set (p, "Depth", 100.0f); set (p, "Delay", 40.0f); }, {} },
        { FLANGER_TYPE, "flanger with feedback at a slowing tempo", [] (InternalPlugin& p) { set (p, "Depth", 10.0f); set (p, "Feedback", 50.0f); },
          [] (InternalPlugin&, int block) { spacetest::setTransport (120.0 - block, 4, 0.0, false); } },
        { DELAY_TYPE, "delay, longest times, full feedback, sweeping, times moving",
          [] (InternalPlugin& p) { for (auto* n : { "Feedback 1", "Feedback 2" }) set (p, n, 97.0f);
                                   for (auto* n : { "LFO Amt 1", "LFO Amt 2" }) set (p, n, 100.0f); },
          [] (InternalPlugin& p, int block) { set (p, "Time 1", block % 2 == 0 ? 1.0f : 0.5f); set (p, "Time 2", 1.0f); set (p, "Offset 2", 1.0f); } },
        { REVERB_TYPE, "reverb, largest, filter swept, settings moving",
          [] (InternalPlugin& p) { set (p, "Size", 100.0f); set (p, "PreDelay", 200.0f); set (p, "LFO %", 100.0f); },
          [] (InternalPlugin& p, int block) { p.getControlParameter (3)->setValueNotifyingHost (block % 2 == 0 ? 0.2f : 0.9f); } },
        { WISPCATCH_TYPE, "Wispcatch, a three-second impulse arriving while it plays",
          [&impulse] (InternalPlugin& p) { set (p, "PreDelay", 200.0f); dynamic_cast<WispcatchProcessor&> (p).loadImpulseFromFile (impulse); },
          [&impulse] (InternalPlugin& p, int block) { if (block == 12) dynamic_cast<WispcatchProcessor&> (p).loadImpulseFromFile (impulse); } },
    };

    for (const auto& c : cases)
    {
        // The transport is shared by all cases, and the flanger's leaves it at 61 beats per minute
        // (120 - 59), so each case starts by setting it back.
        spacetest::setTransport (120.0, 4, 0.0, false);
        auto effect = InternalPlugin::CreatePluginInstance (c.type);
        effect->runsModulators = true;   // as in an effect slot: LFOs sweep their parameters
        spacetest::prepare (*effect);
        if (c.setUp)
            c.setUp (*effect);

        juce::AudioBuffer<float> buffer (2, spacetest::blockSize);
        juce::MidiBuffer midi;
        auto fill = [&buffer] (int block, int length)
        {
            // The last argument keeps the buffer's memory when it shrinks, so going from 512
            // samples to 100 and back does not reallocate.
            buffer.setSize (2, length, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    buffer.setSample (ch, i, 0.5f * (float) std::sin (0.03 * (i + block * 512) + ch));
        };

        // The first blocks may settle what a preparation leaves to them.
        for (int block = 0; block < 8; ++block)
        {
            fill (block, spacetest::blockSize);
            effect->processBlock (buffer, midi);
        }

        int allocations = 0;
        // Measures 52 blocks, ten of them (10, 15 and so on up to 55) with only 100 samples.
        for (int block = 8; block < 60; ++block)
        {
            if (c.eachBlock)
                c.eachBlock (*effect, block);
            fill (block, block % 5 == 0 ? 100 : spacetest::blockSize);   // a shorter block now and then

            // Counting starts here, after the settings and the input are done, because setting
            // parameters or starting to load an impulse may allocate. The count is read straight
            // after processBlock, before the sleep.
            const lumenara::test::ScopedAllocationCount counter;
            effect->processBlock (buffer, midi);
            allocations += counter.get();

            // Block 12 is where the Wispcatch case asks for its impulse again. The pause lets the
            // loading finish, so the swap falls within the 47 measured blocks that follow.
            if (block == 12)
                juce::Thread::sleep (300);   // the new impulse is read and prepared meanwhile
        }

        EXPECT_EQ (allocations, 0) << c.what;
        // Looks at the last block only: in an effect with feedback, a value that is not finite
        // tends to stay in the loop and would still be there.
        EXPECT_TRUE (effecttest::allFinite (buffer)) << c.what;
    }
}

} // namespace spaceEffectsAllocationTest

// The cost of the MIDI and modulation passes of one 512-sample block (its sixteen control
// blocks), with 1, 8 and 32 LFOs each driving the processor's parameter.

#include "framework/GainProcessor.h"

#include <benchmark/benchmark.h>

namespace modulationPassBench
{
namespace
{
    void modulationPass (benchmark::State& state)
    {
        const auto numMods = (int) state.range (0);

        GainProcessor master;
        master.setAsMasterProcessor (true);
        master.initParams();
        master.prepareToPlay (48000.0, 512);

        master.setNumMods (numMods);
        for (int i = 0; i < numMods; ++i)
        {
            master.setMod (i, AutoMod::LFO);
            // The depth is split among the LFOs so that it adds up to 0.5 at each argument: 8 get
            // 0.0625 each, 32 get 0.015625.
            master.getControlParameter (0)->getParam()->setModScalar (i, 0.5f / (float) numMods);
        }

        // Stays empty, so the passes are timed with no events to handle.
        juce::MidiBuffer midi;

        for (auto _ : state)
        {
            for (int start = 0; start < 512; start += ControlGrid::frames)
                master.processMods (ControlGrid::frames, midi, 0.0f, true);

            // Makes the compiler treat memory as used here, so the passes' writes can't be dropped
            // as unread.
            benchmark::ClobberMemory();
        }

        state.SetItemsProcessed (state.iterations() * 512);
        // An inverted rate again gives time per iteration, and one iteration is one whole block:
        // 1000 iterations in 20 ms give 20 us.
        state.counters["us/block"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                         benchmark::Counter::kIs1000);
    }
}

BENCHMARK (modulationPass)->Arg (1)->Arg (8)->Arg (32)->Unit (benchmark::kMicrosecond);

} // namespace modulationPassBench

/*
 * Treats a refused file as a normal end; only a load that succeeds without any sound stops the
 * process.
 */
#include "FuzzInstrumentLoad.h"

#include "FuzzSupport.h"

#include "synth/SfzInstrument.h"

namespace FuzzInstrumentLoad
{
    void load (const juce::File& file, std::function<juce::File (const juce::String&)> bankAudioFinder)
    {
        SfzInstrument instrument;
        instrument.setMemoryBudget (256 * 1024 * 1024);
        instrument.bankAudioFinder = std::move (bankAudioFinder);

        const juce::ScopedLock walking (instrument.getWalkLock());
        if (instrument.loadReplacing (file).failed())
            return;

        {
            // This lock covers the check alone: its scope ends before the decoding below, while
            // the walk lock stays held to the end.
            const juce::SpinLock::ScopedLockType listed (instrument.getSoundListLock());
            if (instrument.getSoundList().isEmpty())
                FuzzSupport::fail ("an instrument was taken without a sound");
        }

        if (const auto sample = instrument.getCurrentSample())
            sample->fill (0, sample->getNumSourceFrames());
    }
}

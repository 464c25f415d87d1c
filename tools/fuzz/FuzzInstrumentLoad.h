#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** What the harnesses of sample banks and SFZ instruments share: the load a restored state and
    an import run. */
namespace FuzzInstrumentLoad
{
    /** Loads the file into a new instrument with SfzInstrument::loadReplacing, under its walk
        lock, within a memory budget far below the default (so that a file that claims hours of
        audio is refused rather than read within the fuzzer's memory limit). A file taken must
        give at least one sound; the audio read last, when decoded on demand (a bank's), is
        then decoded whole, as the notes that play it would read it. The finder, when given,
        is the instrument's bankAudioFinder. */
    void load (const juce::File& file, std::function<juce::File (const juce::String&)> bankAudioFinder = {});
}

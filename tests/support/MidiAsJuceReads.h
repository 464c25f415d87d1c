#pragma once

// A MIDI file read the way JUCE's own MidiFile and MidiMessageSequence read it, which the
// renderer did before MidiFileReading: the reference its reading must match event for event.
// JUCE's reading takes time with the square of the events; keep the files small.

#include <juce_audio_basics/juce_audio_basics.h>

namespace lumenara::test
{
    /** All the file's tracks in one sequence in seconds, note-offs paired; read says whether
        JUCE read the file. */
    inline juce::MidiMessageSequence readMidiAsJuceDoes (const juce::File& f, bool& read)
    {
        juce::FileInputStream in (f);
        juce::MidiFile midi;
        read = midi.readFrom (in);
        midi.convertTimestampTicksToSeconds();

        juce::MidiMessageSequence all;
        for (int t = 0; t < midi.getNumTracks(); ++t)
            all.addSequence (*midi.getTrack (t), 0.0);

        all.updateMatchedPairs();
        return all;
    }
}

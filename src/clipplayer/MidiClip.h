#pragma once

#include "BeatSequence.h"

/** The MIDI side of a clip: one BeatSequence per note number over one contiguous range, the
    data behind the step editor. It renders its notes over a range of quarter notes and as a
    one-bar MIDI file at 96 ticks per quarter note.

    The range only grows (getBeatSequence extends it on demand); sequences live as long as the
    clip. Structure changes and the final read of getBeatSequence take the clip's lock; the
    message thread does everything else. */
class MidiClip
{
public:
    /** An empty clip whose first sequence would have note number lowestNote. */
    MidiClip() = default;

    /** A clip with numNotes sequences from lowestNote up, each set to its own note number. */
    MidiClip (int lowestNote, int numNotes);

    /** The sequence of a note number, creating sequences as needed (new ones have note number
        60 until their row takes them over); null below -1. */
    BeatSequence* getBeatSequence (int noteNumber);

    void clearNotesWithin (juce::Range<float> range);

    /** Every sequence's MIDI whose times lie in the range, in time order (lower notes first
        at equal times), note-ons matched to their note-offs. */
    juce::MidiMessageSequence getMidiWithin (juce::Range<float> range) const;

    /** The first bar as a MIDI file: one track, 96 ticks per quarter note, no tempo, metre or
        name messages. */
    juce::MidiFile getAsFile() const;

    int getLowestNote() const noexcept { return lowestNote; }
    int getNumSequences() const;

    /** Saves every sequence that holds notes as "sequence<note>" children of the tree, each in
        the sequence's own scene format, and the clip's range. */
    void saveScene (juce::ValueTree tree) const;
    void loadScene (juce::ValueTree tree);

    bool highlight = false;

    static constexpr int ticksPerQuarterNote = 96;

private:
    int lowestNote = 0;
    juce::OwnedArray<BeatSequence, juce::CriticalSection> sequences;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiClip)
};

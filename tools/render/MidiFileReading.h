#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace lumenara::render
{

/** What juce::MidiFile and juce::MidiMessageSequence do to a file's tracks on the way to one
    sequence in seconds, with the same results event for event, in time that grows with the
    events (times their logarithm) rather than with their square: JUCE's own versions walk the
    whole tempo map for every event, re-sort the whole sequence after every track, and shift
    the rest of a track for every note-off they insert, so that a file of an ordinary size
    (a hundred thousand note-ons at one instant, tens of thousands of tracks or tempo
    changes) would take minutes.

    Any thread; nothing is kept between calls. */
struct MidiFileReading
{
    /** The tracks of a file read with createMatchingNoteOffs off, as MidiFile::readFrom would
        have left them with it on: each track's note-ons paired as in matchNoteOffs(). */
    static std::vector<juce::MidiMessageSequence> takeTracks (const juce::MidiFile& file);

    /** MidiFile::convertTimestampTicksToSeconds on the tracks, for a file whose time format
        counts ticks per quarter note (timeFormat > 0): the same seconds to the last bit. */
    static void convertTicksToSeconds (std::vector<juce::MidiMessageSequence>& tracks, short timeFormat);

    /** The tracks in one sequence, as MidiMessageSequence::addSequence of each in turn would
        make it: in time order, events at one time in the order of their tracks. */
    static juce::MidiMessageSequence merge (const std::vector<juce::MidiMessageSequence>& tracks);

    /** MidiMessageSequence::updateMatchedPairs on a sequence in time order: each note-on is
        paired with the next note-off of its channel and note, and one that is followed by
        another note-on of them first gets a note-off inserted just before that one. A data
        byte past 127 counts as a note number of its own, and the inserted note-off carries it
        within 0 to 127, as JUCE's does, pairing as JUCE's does. A sequence out of time order
        is left to JUCE's own. */
    static void matchNoteOffs (juce::MidiMessageSequence& sequence);
};

} // namespace lumenara::render

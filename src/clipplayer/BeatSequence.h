#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

/** The notes of one MIDI note number in a clip's step pattern, placed in quarter notes.

    The step editor creates, moves, resizes and deletes notes and changes their velocities;
    the sequence renders them as MIDI (channel 1) and saves itself into a scene tree:
    "numNotes", then one child "note<i>" per note with "noteOnPPQ", "noteOffPPQ" and "noteVel"
    (the velocity from 0 to 1, kept as a 14-bit value, so it comes back in steps of 1/16383).

    Threads: the message thread edits and reads. Appends and removals of notes take the
    sequence's lock, as do indexed reads of single notes; another thread that scans the notes
    takes the same lock. */
class BeatSequence : public juce::ChangeBroadcaster
{
public:
    /** One note, shared by reference count between its sequence, the step editor's selection
        and the editor's note boxes. Nothing enforces start <= end. */
    class NoteEvent : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<NoteEvent>;

        NoteEvent (float startPpq, float endPpq, int noteNumber, float velocity, juce::Colour colour);

        /** Moves or resizes the note on a grid of quantInterval quarter notes (0: no grid):
            a changed start and end is a move (the start snaps, the length stays), a change of
            one of them a resize that keeps the note longer than nothing. */
        void moveNote (float newStart, float newEnd, float quantInterval);

        float getVelocity() const noexcept { return note.noteOnVelocity.asUnsignedFloat(); }
        int getNoteNumber() const noexcept { return note.initialNote; }

        float start = 0.0f, end = 0.0f;
        juce::MPENote note;
        juce::Colour colour { 0xff808080 };
    };

    BeatSequence() = default;
    ~BeatSequence() override = default;

    /** Adds a note from start to start + length, ending the note it lands in 0.01 before it.
        A sequence whose note number is -1 takes no notes. */
    void addNoteOn (float start, float length, float velocity);

    /** Ends the latest-listed note that starts at or before position there. */
    void addNoteOff (float position);

    /** Adds an existing note (not twice); it takes the sequence's colour. */
    void addEvent (NoteEvent::Ptr note);

    /** Removes the notes whose start lies in the range (the end is not looked at). */
    void clearNotesWithin (juce::Range<float> range);

    /** The first note in list order that spans the position, or null. */
    NoteEvent::Ptr getNoteEventAt (float position) const;

    /** Scales every position by newScale over the scale in force. */
    void rescale (float newScale);

    /** The notes as note-ons and note-offs on channel 1, times in quarter notes. */
    juce::MidiMessageSequence getMidiSequence() const;

    void saveScene (juce::ValueTree tree) const;
    void loadScene (juce::ValueTree tree);

    /** Takes a note out (it is there at most once); false when it was not there. */
    bool removeEvent (const NoteEvent* note);
    bool contains (const NoteEvent* note) const;

    int getNumNotes() const;
    NoteEvent::Ptr getNote (int index) const;

    int noteNumber = 60;
    juce::Colour colour { 0xffadd8e6 };
    float scale = 1.0f;

private:
    juce::ReferenceCountedArray<NoteEvent, juce::CriticalSection> events;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BeatSequence)
};

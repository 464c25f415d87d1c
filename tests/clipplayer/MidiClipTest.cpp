// The MIDI step patterns: notes in quarter notes, their edits, their MIDI, the one-bar file
// and a sequence's scene.

#include "clipplayer/MidiClip.h"

#include <gtest/gtest.h>

namespace midiClipTest
{
namespace
{
    // Flattens a sequence into start and end pairs in index order, so one comparison checks the
    // number of notes, their order and their exact float positions.
    std::vector<std::pair<float, float>> spans (const BeatSequence& s)
    {
        std::vector<std::pair<float, float>> v;
        for (int i = 0; i < s.getNumNotes(); ++i)
            v.push_back ({ s.getNote (i)->start, s.getNote (i)->end });
        return v;
    }

    using Spans = std::vector<std::pair<float, float>>;
}

TEST (BeatSequence, AddingANoteCutsTheNoteItLandsIn)
{
    BeatSequence s;
    s.addNoteOn (1.0f, 1.0f, 0.8f);
    s.addNoteOn (1.5f, 0.25f, 0.8f);
    // The second note starts inside the first (1.0 to 2.0), whose end moves to 0.01 before it: 1.5
    // - 0.01 = 1.49.
    EXPECT_EQ (spans (s), (Spans { { 1.0f, 1.49f }, { 1.5f, 1.75f } }));

    // A note where another starts leaves that one alone and cuts the latest one before it.
    BeatSequence t;
    t.addNoteOn (0.5f, 0.25f, 1.0f);
    t.addNoteOn (2.0f, 1.0f, 1.0f);
    t.addNoteOn (2.0f, 0.5f, 1.0f);
    // The earlier note's end is set, whatever it was: the note at 0.5 ended at 0.75 and now
    // reaches 1.99. The two notes at 2.0 overlap, in the order they were added.
    EXPECT_EQ (spans (t), (Spans { { 0.5f, 1.99f }, { 2.0f, 3.0f }, { 2.0f, 2.5f } }));

    BeatSequence silent;
    // A sequence with a negative note number takes no notes.
    silent.noteNumber = -1;
    silent.addNoteOn (0.0f, 1.0f, 1.0f);
    EXPECT_EQ (silent.getNumNotes(), 0);

    // 1.6 lies inside the second note (1.5 to 1.75), so the note-off ends that one. The lookups
    // below return the stored note itself, or null where nothing sounds.
    s.addNoteOff (1.6f);
    EXPECT_FLOAT_EQ (s.getNote (1)->end, 1.6f);
    EXPECT_EQ (s.getNoteEventAt (1.2f), s.getNote (0));
    EXPECT_EQ (s.getNoteEventAt (3.0f), nullptr);
}

TEST (BeatSequence, NotesSnapToTheGridWhenMovedOrResized)
{
    struct Case { const char* what; float start, end, expectedStart, expectedEnd; };
    // Snapping goes down to the grid line, not to the nearest: 1.07 / 0.125 is 8.56, which gives 8
    // steps or 1.0, and 1.2 gives 9 steps or 1.125. A change of both ends counts as a move, a
    // change of one as a resize.
    const Case cases[] {
        { "a move snaps the start and keeps the length", 1.07f, 1.57f, 1.0f, 1.5f },
        { "an end resized into the start changes nothing", 1.0f, 1.07f, 1.0f, 1.5f },
        { "an end resized snaps", 1.0f, 1.2f, 1.0f, 1.125f },
        { "a start resized snaps", 1.3f, 1.5f, 1.25f, 1.5f },
    };

    for (const auto& c : cases)
    {
        // Each case needs a fresh note, since the result depends on which end differs from the
        // note's current position.
        BeatSequence::NoteEvent note (1.0f, 1.5f, 60, 1.0f, juce::Colours::grey);
        note.moveNote (c.start, c.end, 0.125f);
        EXPECT_FLOAT_EQ (note.start, c.expectedStart) << c.what;
        EXPECT_FLOAT_EQ (note.end, c.expectedEnd) << c.what;
    }

    // A grid of 0 means no snapping: both ends are taken as given, even though the length changes.
    BeatSequence::NoteEvent free (1.0f, 1.5f, 60, 1.0f, juce::Colours::grey);
    free.moveNote (1.07f, 1.31f, 0.0f);
    EXPECT_FLOAT_EQ (free.start, 1.07f);
    EXPECT_FLOAT_EQ (free.end, 1.31f);
}

TEST (BeatSequence, ClearsByStartAndRescales)
{
    BeatSequence s;
    s.addNoteOn (0.5f, 1.0f, 1.0f);
    s.addNoteOn (1.6f, 0.2f, 1.0f);
    s.addNoteOn (2.0f, 0.5f, 1.0f);
    // Only the start counts, and the range excludes its end: the note from 0.5 to 1.5 reaches into
    // it and stays, as does the one starting at 2.0.
    s.clearNotesWithin ({ 1.0f, 2.0f });
    EXPECT_EQ (spans (s), (Spans { { 0.5f, 1.5f }, { 2.0f, 2.5f } }));

    s.rescale (2.0f);
    EXPECT_EQ (spans (s), (Spans { { 1.0f, 3.0f }, { 4.0f, 5.0f } }));

    // From a scale of 0 there is no way back; the positions stay at 0 rather than turn NaN.
    s.rescale (0.0f);
    s.rescale (1.0f);
    // Both notes survive with zero length; they are neither merged nor dropped.
    EXPECT_EQ (spans (s), (Spans { { 0.0f, 0.0f }, { 0.0f, 0.0f } }));
}

TEST (BeatSequence, SceneKeepsNotesAndVelocitiesIn14BitSteps)
{
    BeatSequence s;
    // 0.3333333 * 16383 is about 5460.9995, which is stored as step 5461. The velocities 1 and 0
    // below are the ends of the range.
    s.addNoteOn (0.0f, 0.5f, 0.3333333f);
    s.addNoteOn (1.0f, 0.25f, 1.0f);
    s.addNoteOn (2.0f, 0.25f, 0.0f);

    juce::ValueTree scene ("seq");
    s.saveScene (scene);
    EXPECT_EQ ((int) scene["numNotes"], 3);
    EXPECT_DOUBLE_EQ ((double) scene.getChildWithName ("note1")["noteOnPPQ"], 1.0);
    EXPECT_NEAR ((double) scene.getChildWithName ("note0")["noteVel"], std::round (0.3333333 * 16383.0) / 16383.0, 1.0e-7);

    BeatSequence back;
    back.loadScene (scene);
    ASSERT_EQ (back.getNumNotes(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ (back.getNote (i)->start, s.getNote (i)->start);
        EXPECT_FLOAT_EQ (back.getNote (i)->end, s.getNote (i)->end);
        EXPECT_FLOAT_EQ (back.getNote (i)->getVelocity(), s.getNote (i)->getVelocity());
    }
    EXPECT_EQ (back.getNote (0)->colour, juce::Colour (0xff808080)) << "loaded notes are grey";

    // A shorter save leaves the old children, which "numNotes" keeps out of the next load.
    BeatSequence one;
    one.addNoteOn (3.0f, 0.5f, 0.5f);
    one.saveScene (scene);
    // The load replaces the three notes held from before rather than adding to them.
    back.loadScene (scene);
    EXPECT_EQ (back.getNumNotes(), 1);
}

TEST (MidiClip, GrowsItsRangeAndRendersOneBarAt96Ticks)
{
    MidiClip empty;
    // Asking for a sequence above the range creates those up to it, so 5 gives six; asking again
    // returns the same one. A negative number gives null and creates nothing.
    auto* fifth = empty.getBeatSequence (5);
    EXPECT_EQ (empty.getNumSequences(), 6);
    EXPECT_EQ (fifth, empty.getBeatSequence (5));
    EXPECT_EQ (empty.getBeatSequence (-3), nullptr);
    EXPECT_EQ (empty.getLowestNote(), -1);

    MidiClip clip (60, 12);
    // The higher note is filled first, so the order checked below can't come from the order of
    // adding.
    clip.getBeatSequence (64)->addNoteOn (0.0f, 1.0f, 1.0f);
    clip.getBeatSequence (60)->addNoteOn (0.0f, 0.5f, 0.0f);
    clip.getBeatSequence (60)->addNoteOn (3.0f, 1.0f, 0.5f);   // ends on 4.0: its note-off is past the bar

    const auto bar = clip.getMidiWithin ({ 0.0f, 4.0f });
    // Three notes make six events, less the note-off at 4.0, because the range excludes its end.
    ASSERT_EQ (bar.getNumEvents(), 5);
    EXPECT_EQ (bar.getEventPointer (0)->message.getNoteNumber(), 60) << "lower notes first at equal times";
    EXPECT_EQ (bar.getEventPointer (0)->message.getVelocity(), 0) << "velocity 0 stays 0";
    EXPECT_EQ (bar.getEventPointer (1)->message.getNoteNumber(), 64);
    EXPECT_EQ (bar.getEventPointer (1)->message.getVelocity(), 127);

    // Written out and read back as a Standard MIDI File: one track, 96 ticks per quarter
    // note, channel 1, no tempo, metre or name.
    juce::MemoryOutputStream out;
    ASSERT_TRUE (clip.getAsFile().writeTo (out));
    // The stream reads the output's memory without copying it, so `out` must outlive it.
    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    juce::MidiFile file;
    ASSERT_TRUE (file.readFrom (in));
    EXPECT_EQ (file.getTimeFormat(), 96);
    ASSERT_EQ (file.getNumTracks(), 1);

    std::vector<std::pair<double, bool>> events;
    for (const auto* e : *file.getTrack (0))
    {
        // The file format ends each track with this meta event, so it is skipped before the check
        // that there are no others.
        if (e->message.isEndOfTrackMetaEvent())
            continue;
        EXPECT_FALSE (e->message.isMetaEvent());
        EXPECT_EQ (e->message.getChannel(), 1);
        // The argument makes a note-on of velocity 0 count as a note-on; without it, the first
        // note would read as a note-off.
        events.push_back ({ e->message.getTimeStamp(), e->message.isNoteOn (true) });
    }
    // Times are quarter notes times 96: the ends at 0.5 and 1.0 fall on 48 and 96, the start at
    // 3.0 on 288.
    EXPECT_EQ (events, (std::vector<std::pair<double, bool>> { { 0, true }, { 0, true }, { 48, false }, { 96, false }, { 288, true } }));
}

TEST (MidiClip, SavesEverySequenceThatHoldsNotes)
{
    MidiClip clip (60, 12);
    clip.getBeatSequence (62)->addNoteOn (1.0f, 0.5f, 0.75f);
    clip.getBeatSequence (70)->addNoteOn (2.0f, 0.25f, 0.25f);

    juce::ValueTree scene ("midiClip");
    clip.saveScene (scene);
    // Sequences without notes get no child in the scene.
    EXPECT_EQ (scene.getNumChildren(), 2);

    MidiClip back (60, 12);
    // This note is not in the scene, so the load has to clear it.
    back.getBeatSequence (65)->addNoteOn (0.0f, 1.0f, 1.0f);
    back.loadScene (scene);
    EXPECT_EQ (back.getBeatSequence (65)->getNumNotes(), 0);
    ASSERT_EQ (back.getBeatSequence (62)->getNumNotes(), 1);
    EXPECT_FLOAT_EQ (back.getBeatSequence (70)->getNote (0)->start, 2.0f);
    EXPECT_EQ (back.getMidiWithin ({ 0.0f, 4.0f }).getNumEvents(), clip.getMidiWithin ({ 0.0f, 4.0f }).getNumEvents());
}

} // namespace midiClipTest

/*
 * Holds one note number's pattern as a list of shared notes that is edited, rendered as MIDI and
 * stored in a scene tree. The list is not always in order of time: addNoteOn sorts what is there
 * and then appends, addEvent only appends, and addNoteOff and getNoteEventAt pick a note by list
 * order. Of the methods here only loadScene sends a change message.
 */
#include "BeatSequence.h"

namespace BeatSequenceDetail
{
    juce::MPEValue velocityValue (float velocity) noexcept
    {
        return juce::MPEValue::from14BitInt (juce::jlimit (0, 16383, juce::roundToInt (velocity * 16383.0f)));
    }

    juce::Identifier noteChild (int index) { return juce::Identifier ("note" + juce::String (index)); }
}

BeatSequence::NoteEvent::NoteEvent (float startPpq, float endPpq, int noteNumber, float velocity, juce::Colour c)
    : start (startPpq), end (endPpq),
      note (1, noteNumber, BeatSequenceDetail::velocityValue (velocity), juce::MPEValue::centreValue(),
            juce::MPEValue::maxValue(), juce::MPEValue::maxValue(), juce::MPENote::keyDown),
      colour (c)
{
}

void BeatSequence::NoteEvent::moveNote (float newStart, float newEnd, float step)
{
    if (step <= 0.0f)
    {
        start = newStart;
        end = newEnd;
        return;
    }

    // fmod cuts off the remainder, so positions snap towards zero and not to the nearest line:
    // with a step of 0.25, 1.45 becomes 1.25.
    const auto qs = newStart - std::fmod (newStart, step);
    const auto qe = newEnd - std::fmod (newEnd, step);
    // An edge counts as unchanged only when the caller passes its exact current value back.
    const auto startChanged = newStart != start;
    const auto endChanged = newEnd != end;

    if (startChanged && endChanged)
    {
        start = qs;
        end = qs + (newEnd - newStart);
    }
    else if (endChanged)
    {
        // Both edges are compared on the grid: with a start of 1.1 and a step of 0.25, an end of
        // 1.2 snaps to 1.0 and is ignored, while 1.3 gives 1.25.
        if (qe > qs)
            end = qe;
    }
    else if (startChanged)
    {
        if (qe > qs)
            start = qs;
    }
}

//==============================================================================
void BeatSequence::addNoteOn (float start, float length, float velocity)
{
    if (noteNumber == -1)
        return;

    const auto cut = (float) ((double) start - 0.01);

    for (auto* containing : events)
    {
        if (! (containing->start <= start && start <= containing->end))
            continue;

        // The start test keeps the shortened note from ending before it begins; a note from 0 to 2
        // hit at 1 then ends at 0.99.
        for (int i = events.size(); --i >= 0;)
            if (auto* n = events.getObjectPointerUnchecked (i); n->start <= cut)
            {
                n->end = cut;
                break;
            }
    }

    {
        const juce::ScopedLock sl (events.getLock());
        std::sort (events.begin(), events.end(), [] (const NoteEvent* a, const NoteEvent* b) { return a->start < b->start; });
    }

    // Appended after the sort, the new note is last in the list, so addNoteOff, searching from the
    // back, meets it first.
    events.add (new NoteEvent (start, start + length, noteNumber, velocity, colour));
}

void BeatSequence::addNoteOff (float position)
{
    for (int i = events.size(); --i >= 0;)
        if (auto* n = events.getObjectPointerUnchecked (i); n->start <= position)
        {
            n->end = position;
            return;
        }
}

void BeatSequence::addEvent (NoteEvent::Ptr note)
{
    if (note == nullptr)
        return;

    const juce::ScopedLock sl (events.getLock());
    if (events.contains (note.get()))
        return;

    // Only the colour is taken over; the note keeps its own note number, which getMidiSequence
    // sends.
    note->colour = colour;
    events.add (note);
}

void BeatSequence::clearNotesWithin (juce::Range<float> range)
{
    // Runs backwards because a removal shifts the later notes down. The range's end is excluded:
    // clearing 0 to 4 keeps a note at 4.
    for (int i = events.size(); --i >= 0;)
    {
        const auto s = events.getObjectPointerUnchecked (i)->start;
        if (range.getStart() <= s && s < range.getEnd())
            events.remove (i);
    }
}

BeatSequence::NoteEvent::Ptr BeatSequence::getNoteEventAt (float position) const
{
    for (auto* n : events)
        if (n->start <= position && position <= n->end)
            return n;

    return nullptr;
}

void BeatSequence::rescale (float newScale)
{
    if (newScale == scale)
        return;

    // From a scale of 0 every position already is 0 and no factor leads back: the new scale
    // is only taken over.
    if (scale != 0.0f)
    {
        const auto factor = newScale / scale;
        for (auto* n : events)
        {
            n->start *= factor;
            n->end *= factor;
        }
    }

    scale = newScale;
}

juce::MidiMessageSequence BeatSequence::getMidiSequence() const
{
    juce::MidiMessageSequence seq;

    for (auto* n : events)
    {
        const auto velocity = (juce::uint8) juce::jlimit (0, 127, juce::roundToInt (n->getVelocity() * 127.0f));
        seq.addEvent (juce::MidiMessage::noteOn (1, n->getNoteNumber(), velocity).withTimeStamp (n->start));
        seq.addEvent (juce::MidiMessage::noteOff (1, n->getNoteNumber(), velocity).withTimeStamp (n->end));
    }

    seq.updateMatchedPairs();
    return seq;
}

bool BeatSequence::removeEvent (const NoteEvent* note)
{
    // The lock keeps the index valid until the removal, which drops the array's reference only: a
    // note held elsewhere lives on.
    const juce::ScopedLock sl (events.getLock());
    const auto index = events.indexOf (note);
    if (index < 0)
        return false;
    events.remove (index);
    return true;
}

bool BeatSequence::contains (const NoteEvent* note) const
{
    return events.contains (note);
}

int BeatSequence::getNumNotes() const
{
    return events.size();
}

BeatSequence::NoteEvent::Ptr BeatSequence::getNote (int index) const
{
    return events[index];
}

//==============================================================================
void BeatSequence::saveScene (juce::ValueTree tree) const
{
    const juce::ScopedLock sl (events.getLock());
    tree.setProperty ("numNotes", events.size(), nullptr);

    // Children of an earlier, longer save stay in the tree; numNotes keeps loadScene from reading
    // them.
    for (int i = 0; i < events.size(); ++i)
    {
        const auto* n = events.getObjectPointerUnchecked (i);
        auto child = tree.getOrCreateChildWithName (BeatSequenceDetail::noteChild (i), nullptr);
        child.setProperty ("noteOnPPQ", (double) n->start, nullptr);
        child.setProperty ("noteOffPPQ", (double) n->end, nullptr);
        child.setProperty ("noteVel", (double) n->getVelocity(), nullptr);
    }
}

void BeatSequence::loadScene (juce::ValueTree tree)
{
    const auto count = juce::jmax (0, (int) tree.getProperty ("numNotes", 0));
    events.clear();

    for (int i = 0; i < count; ++i)
    {
        const auto child = tree.getOrCreateChildWithName (BeatSequenceDetail::noteChild (i), nullptr);
        // The note number is not stored, so noteNumber must be set before loading. A child that
        // was missing reads as a note from 0 to 0 with velocity 0.
        events.add (new NoteEvent ((float) child.getProperty ("noteOnPPQ", 0.0), (float) child.getProperty ("noteOffPPQ", 0.0),
                                   noteNumber, (float) child.getProperty ("noteVel", 0.0), juce::Colour (0xff808080)));
    }

    sendChangeMessage();
}

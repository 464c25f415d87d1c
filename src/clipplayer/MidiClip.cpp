/*
 * Keeps a row of step sequences for consecutive note numbers and combines them into MIDI and scene
 * data. The sequence at index i belongs to note lowestNote + i, a rule that lookup and saving
 * depend on, so sequences are added only at the two ends. getBeatSequence grows the row on demand,
 * and loadScene relies on it for notes outside the current span.
 */
#include "MidiClip.h"

MidiClip::MidiClip (int lowest, int numNotes) : lowestNote (lowest)
{
    for (int i = 0; i < numNotes; ++i)
        sequences.add (new BeatSequence())->noteNumber = lowest + i;
}

int MidiClip::getNumSequences() const
{
    return sequences.size();
}

BeatSequence* MidiClip::getBeatSequence (int noteNumber)
{
    while (lowestNote > juce::jmax (noteNumber, -1))
    {
        // The insertion and the new lowestNote share one lock, since together they map note
        // numbers to indexes.
        const juce::ScopedLock sl (sequences.getLock());
        sequences.insert (0, new BeatSequence());
        --lowestNote;
    }

    while (lowestNote + sequences.size() <= noteNumber)
    {
        const juce::ScopedLock sl (sequences.getLock());
        sequences.add (new BeatSequence());
    }

    const juce::ScopedLock sl (sequences.getLock());
    return sequences[noteNumber - lowestNote];
}

void MidiClip::clearNotesWithin (juce::Range<float> range)
{
    for (auto* s : sequences)
        s->clearNotesWithin (range);
}

juce::MidiMessageSequence MidiClip::getMidiWithin (juce::Range<float> range) const
{
    juce::MidiMessageSequence result;

    for (auto* s : sequences)
    {
        const auto seq = s->getMidiSequence();
        for (const auto* e : seq)
        {
            const auto t = e->message.getTimeStamp();
            if (range.getStart() <= t && t < range.getEnd())
                result.addEvent (e->message);   // after every event of an equal or earlier time
        }
    }

    result.updateMatchedPairs();
    return result;
}

juce::MidiFile MidiClip::getAsFile() const
{
    auto bar = getMidiWithin ({ 0.0f, 4.0f });
    // MIDI files count in ticks: a time of 1.5 quarter notes becomes 1.5 times
    // ticksPerQuarterNote.
    for (auto* e : bar)
        e->message.setTimeStamp (e->message.getTimeStamp() * ticksPerQuarterNote);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarterNote);
    file.addTrack (bar);
    return file;
}

void MidiClip::saveScene (juce::ValueTree tree) const
{
    tree.setProperty ("lowestNote", lowestNote, nullptr);
    tree.removeAllChildren (nullptr);

    for (int i = 0; i < sequences.size(); ++i)
        if (auto* s = sequences[i]; s->getNumNotes() > 0)
        {
            juce::ValueTree child ("sequence");
            child.setProperty ("note", lowestNote + i, nullptr);
            s->saveScene (child);
            tree.appendChild (child, nullptr);
        }
}

void MidiClip::loadScene (juce::ValueTree tree)
{
    // Empty sequences are not saved, so a sequence without a child would otherwise keep its old
    // notes.
    for (auto* s : sequences)
        s->clearNotesWithin ({ -std::numeric_limits<float>::max(), std::numeric_limits<float>::max() });

    for (const auto& child : tree)
    {
        if (! child.hasType ("sequence") || ! child.hasProperty ("note"))
            continue;

        // The limit also bounds how far getBeatSequence grows the row for a wild number.
        const auto note = juce::jlimit (-1, 127, (int) child["note"]);
        if (auto* s = getBeatSequence (note))
        {
            // Set first, because BeatSequence::loadScene gives this number to the notes it
            // creates.
            s->noteNumber = note;
            s->loadScene (child);
        }
    }
}

/*
 * Passes each note event to the JUCE base class first, then, in mono mode, updates a stack of held
 * keys. Releasing the newest key restarts the one below it; releasing the last ends every note. In
 * poly mode note events leave the stack untouched.
 */
#include "Sampler_MPEInstrument.h"

Sampler_MPEInstrument::Sampler_MPEInstrument()
{
    heldNotes.ensureStorageAllocated (128);
}

Sampler_MPEInstrument::~Sampler_MPEInstrument() = default;

int Sampler_MPEInstrument::findHeld (int note) const noexcept
{
    for (int i = heldNotes.size(); --i >= 0;)
        if (heldNotes.getReference (i).first == note)
            return i;

    return -1;
}

void Sampler_MPEInstrument::noteOn (int midiChannel, int midiNoteNumber, juce::MPEValue velocity)
{
    juce::MPEInstrument::noteOn (midiChannel, midiNoteNumber, velocity);

    // One entry per note number, so a single removal on release is enough; a repeated note-on
    // keeps its first place and velocity.
    if (! poly && findHeld (midiNoteNumber) < 0)
        heldNotes.add ({ midiNoteNumber, velocity.asUnsignedFloat() });
}

void Sampler_MPEInstrument::noteOff (int midiChannel, int midiNoteNumber, juce::MPEValue velocity)
{
    juce::MPEInstrument::noteOff (midiChannel, midiNoteNumber, velocity);

    if (poly)
        return;

    const auto index = findHeld (midiNoteNumber);
    // Not on the stack, for instance pressed while poly was on.
    if (index < 0)
        return;

    if (index != heldNotes.size() - 1)
    {
        // A key under the newest one just leaves the stack.
        heldNotes.remove (index);
        return;
    }

    heldNotes.remove (index);

    if (heldNotes.isEmpty())
    {
        releaseAllNotes();
        return;
    }

    // The key held before comes back, not pushed again: it is still in the stack.
    const auto previous = heldNotes.getLast();
    // Entries store no channel, so the returning note takes the released key's. Velocity
    // truncates: 0.5 gives 63.5, sent as 63.
    juce::MPEInstrument::noteOn (midiChannel, previous.first,
                                 juce::MPEValue::from7BitInt ((int) (previous.second * 127.0f)));
}

void Sampler_MPEInstrument::pitchbend (int midiChannel, juce::MPEValue value)
{
    juce::MPEInstrument::pitchbend (midiChannel, value);
}

void Sampler_MPEInstrument::reset()
{
    // Keeps the reserved storage.
    heldNotes.clearQuick();
    releaseAllNotes();
}

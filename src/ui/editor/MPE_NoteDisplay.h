#pragma once

#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/DisplayTimer.h"

#include <juce_audio_basics/juce_audio_basics.h>

class VQ_MidiKeyboardComponent;

/** Lies over the on-screen keyboard and draws one translucent circle per sounding MPE note:
    the circle slides sideways with the note's pitch bend, rises with its timbre and grows
    with its pressure. It takes no clicks, so the keys below stay playable.

    Message thread only. Neither the instrument (the processor's) nor the keyboard (a sibling)
    is owned; both outlive the display. The instrument's note list is read while the audio
    thread changes it, under the instrument's own lock. A 66 ms timer repaints while notes
    sound and once more after the last one ends. */
class MPE_NoteDisplay : public ColorShiftingComponent,
                        private DisplayTimer
{
public:
    MPE_NoteDisplay (juce::MPEInstrument& instrument, VQ_MidiKeyboardComponent& keyboard);
    ~MPE_NoteDisplay() override;

    void paint (juce::Graphics&) override;

    /** Where a note's circle goes: its centre and radius in this display. False when the note
        lies outside the visible keys (no circle). */
    bool circleFor (const juce::MPENote& note, juce::Point<float>& centre, float& radius) const;

    /** One tick of the repaint timer. */
    void refreshNotes();

private:
    void timerCallback() override { refreshNotes(); }

    juce::MPEInstrument& instrument;
    VQ_MidiKeyboardComponent& keyboard;
    int lastNoteCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MPE_NoteDisplay)
};

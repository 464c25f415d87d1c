/*
 * Turns the instrument's playing notes into circles placed on the keyboard's own pitch scale. A
 * timer tick decides whether a repaint is due, and painting then reads the notes afresh and asks
 * circleFor() for each circle, skipping those out of view.
 */
#include "MPE_NoteDisplay.h"

#include "ui/style/StyleSheet.h"
#include "ui/style/VQ_MidiKeyboardComponent.h"

MPE_NoteDisplay::MPE_NoteDisplay (juce::MPEInstrument& mpeInstrument, VQ_MidiKeyboardComponent& keys)
    : DisplayTimer (static_cast<juce::Component&> (*this)), instrument (mpeInstrument), keyboard (keys)
{
    setInterceptsMouseClicks (false, false);
    startTimer (66);
}

MPE_NoteDisplay::~MPE_NoteDisplay()
{
    stopTimer();
}

void MPE_NoteDisplay::refreshNotes()
{
    const auto n = instrument.getNumPlayingNotes();
    // The previous count matters too: counts of 2, 0, 0 repaint twice, and the second repaint
    // clears the last circles.
    if (n > 0 || lastNoteCount > 0)
        repaint();
    lastNoteCount = n;
}

bool MPE_NoteDisplay::circleFor (const juce::MPENote& note, juce::Point<float>& centre, float& radius) const
{
    const auto w = getWidth(), h = getHeight();
    const auto k0 = (float) keyboard.getKeyStartPosition (0);
    const auto k127 = (float) keyboard.getKeyStartPosition (127);
    const auto semitones = (float) (keyboard.getRangeEnd() - keyboard.getRangeStart());
    if (k127 <= k0 || semitones <= 0.0f)
        return false;

    // The pitches at the left and right edges, from the key positions. With a range of 0 to 127,
    // k0 = -360, k127 = 910 and w = 635, they are 36 and 99.5, so pitch 60 lands at x = 240.
    const auto lo = (0.0f - k0) * semitones / (k127 - k0);
    const auto hi = ((float) w - k0) * semitones / (k127 - k0);
    const auto pitch = (float) note.initialNote + (float) note.totalPitchbendInSemitones;
    if (! (lo < pitch && pitch < hi))
        return false;

    // At h = 60 the radius reaches 15 at full pressure, and the centre climbs from y = 40 to 20 as
    // timbre goes from 0 to 1.
    radius = (float) (h / 4) * note.pressure.asUnsignedFloat();
    centre = { (pitch - lo) * (float) w / (hi - lo),
               (float) (2 * h / 3) - (float) (h / 3) * note.timbre.asUnsignedFloat() };
    return true;
}

void MPE_NoteDisplay::paint (juce::Graphics& g)
{
    refreshColors();
    const auto accent = findColour (StyleSheet::accentColourId).withAlpha (0.5f);

    for (int i = 0; i < instrument.getNumPlayingNotes(); ++i)
    {
        juce::Point<float> centre;
        float radius = 0.0f;
        if (! circleFor (instrument.getNote (i), centre, radius))
            continue;

        g.setColour (accent.withRotatedHue (radius / 150.0f));
        g.fillEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
    }
}

/*
 * Draws a piano keyboard and turns pointers and mapped computer keys into note-ons and note-offs
 * on a shared MidiKeyboardState. Input only changes that state: the state's callbacks raise a
 * flag, the timer compares the held notes with those last marked as drawn and repaints the ones
 * that differ, and paint() asks the state again for each key. Positions, hit tests and drawing all
 * build on getKeyPosition(), shifted by the scroll offset that resized() works out from the first
 * visible key. Setters that affect the layout therefore call resized(), and the scroll buttons and
 * the wheel reach it through setLowestVisibleKeyFloat().
 */
#include "VQ_MidiKeyboardComponent.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace
{
    // Per note of the octave (note % 12), in white-key widths.
    constexpr float keyPositions[] = { 0.0f, 0.58f, 1.0f, 1.72f, 2.0f, 3.0f, 3.51f, 4.0f, 4.65f, 5.0f, 5.79f, 6.0f };
    constexpr float keyWidths[] = { 1.0f, 0.7f, 1.0f, 0.7f, 1.0f, 1.0f, 0.7f, 1.0f, 0.7f, 1.0f, 0.7f, 1.0f };
    // The split lets painting put white keys down before black ones, and lets hit testing try the
    // black keys first where the two overlap.
    constexpr int whiteNotes[] = { 0, 2, 4, 5, 7, 9, 11 };
    constexpr int blackNotes[] = { 1, 3, 6, 8, 10 };

    using Colours = juce::MidiKeyboardComponent::ColourIds;
}

//==============================================================================
VQ_MidiKeyboardUpDownButton::VQ_MidiKeyboardUpDownButton (VQ_MidiKeyboardComponent& k, int s)
    : juce::Button ({}), step (s), owner (k)
{
    // An opaque component must cover its whole area when painting. drawUpDownButton() does so with
    // its background fill, and an override has to do the same.
    setOpaque (true);
}

void VQ_MidiKeyboardUpDownButton::clicked()
{
    owner.scrollByButton (step);
}

void VQ_MidiKeyboardUpDownButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    owner.drawUpDownButton (g, getWidth(), getHeight(), isMouseOver, isButtonDown, step > 0);
}

//==============================================================================
VQ_MidiKeyboardComponent::VQ_MidiKeyboardComponent (juce::MidiKeyboardState& s, Orientation o)
    : DisplayTimer (static_cast<juce::Component&> (*this)), state (s), orientation (o)
{
    isKeyDown = [] (const juce::KeyPress& key) { return key.isCurrentlyDown(); };

    // Added hidden, because resized() decides whether the buttons show once the size is known.
    addChildComponent (scrollDown);
    addChildComponent (scrollUp);

    // The index in the string is the semitone offset from the base octave's C: 'a' is 0, 'w' is 1,
    // 'k' is 12 and ';' is 16. With the default base octave 6 they play notes 72 to 88.
    const char* const keys = "awsedftgyhujkolp;";
    for (int i = 0; keys[i] != 0; ++i)
        setKeyPressForNote (juce::KeyPress (keys[i], 0, 0), i);

    // -1 means no note. Zero can't serve, since 0 is a valid MIDI note, and the arrays have no
    // initialiser of their own.
    mouseOverNotes.fill (-1);
    mouseDownNotes.fill (-1);

    setOpaque (true);
    setWantsKeyboardFocus (true);
    state.addListener (this);
    startTimer (50);
}

VQ_MidiKeyboardComponent::~VQ_MidiKeyboardComponent()
{
    // The state keeps a plain pointer to its listeners, so it must be told before this object
    // goes. It also has to outlive the keyboard, which holds it by reference.
    state.removeListener (this);
}

//==============================================================================
void VQ_MidiKeyboardComponent::setKeyWidth (float widthInPixels)
{
    keyWidth = widthInPixels;
    resized();
}

void VQ_MidiKeyboardComponent::setOrientation (Orientation newOrientation)
{
    if (orientation != newOrientation)
    {
        orientation = newOrientation;
        resized();
    }
}

void VQ_MidiKeyboardComponent::setAvailableRange (int lowestNote, int highestNote)
{
    // Pass lowestNote no higher than highestNote: the two ends are limited separately and never
    // swapped, and jlimit needs its lower limit first.
    if (rangeStart != lowestNote || rangeEnd != highestNote)
    {
        rangeStart = juce::jlimit (0, 127, lowestNote);
        rangeEnd = juce::jlimit (0, 127, highestNote);
        firstKey = juce::jlimit ((float) rangeStart, (float) rangeEnd, firstKey);
        resized();
    }
}

void VQ_MidiKeyboardComponent::setLowestVisibleKey (int noteNumber)
{
    setLowestVisibleKeyFloat ((float) noteNumber);
}

void VQ_MidiKeyboardComponent::setLowestVisibleKeyFloat (float noteNumber)
{
    noteNumber = juce::jlimit ((float) rangeStart, (float) rangeEnd, noteNumber);

    if (noteNumber != firstKey)
    {
        const auto noteChanged = (int) noteNumber != (int) firstKey;
        firstKey = noteNumber;

        if (noteChanged)
        {
            sendChangeMessage();
            resized();
        }
    }
}

// Moves to the nearest C in the given direction; only the sign of the step counts. From note 50,
// down gives 12 * (49 / 12) = 48 and up gives 12 * (4 + 1) = 60. From 48, the k - 1 makes down go
// to 36 instead of staying put. The setter limits the result to the available range.
void VQ_MidiKeyboardComponent::scrollByButton (int step)
{
    const auto k = (int) firstKey;
    setLowestVisibleKey (step < 0 ? 12 * ((k - 1) / 12) : 12 * (k / 12 + 1));
}

void VQ_MidiKeyboardComponent::setScrollButtonsVisible (bool shouldBeVisible)
{
    if (canScroll != shouldBeVisible)
    {
        canScroll = shouldBeVisible;
        resized();
    }
}

void VQ_MidiKeyboardComponent::setMidiChannel (int midiChannelNumber)
{
    if (midiChannel != midiChannelNumber)
    {
        // Has to come before the channel changes, because the note-offs are sent on midiChannel
        // and must match the channel of the note-ons.
        resetAnyKeysInUse();
        midiChannel = juce::jlimit (1, 16, midiChannelNumber);
    }
}

void VQ_MidiKeyboardComponent::setMidiChannelsToDisplay (int midiChannelMask)
{
    midiInChannelMask = midiChannelMask;
    // Lets the next timer tick compare all keys in the range with the new mask, although no note
    // has changed.
    shouldCheckState = true;
}

void VQ_MidiKeyboardComponent::setVelocity (float v, bool usePointerPosition)
{
    // This is the upper limit for played notes. With pointer position in use, a press halfway
    // along a key at velocity 0.8 plays 0.5 * 0.8 = 0.4; computer keys play the full 0.8.
    velocity = juce::jlimit (0.0f, 1.0f, v);
    useMousePositionForVelocity = usePointerPosition;
}

void VQ_MidiKeyboardComponent::resetAnyKeysInUse()
{
    if (! keysPressed.isZero())
    {
        for (int note = 128; --note >= 0;)
            if (keysPressed[note])
                state.noteOff (midiChannel, note, 0.0f);

        keysPressed.clear();
    }

    // Pointer notes are kept apart from keysPressed, one slot for each source, so they need their
    // own release. Clearing the slots stops a later mouseUp from sending a second note-off.
    for (int i = maxPointerSources; --i >= 0;)
    {
        const auto held = mouseDownNotes[(size_t) i];
        if (held >= 0)
        {
            state.noteOff (midiChannel, held, 0.0f);
            mouseDownNotes[(size_t) i] = -1;
        }

        mouseOverNotes[(size_t) i] = -1;
    }
}

void VQ_MidiKeyboardComponent::setOctaveForMiddleC (int octaveNumber)
{
    // Changes only the labels, not the notes played, so a repaint is enough.
    octaveNumForMiddleC = octaveNumber;
    repaint();
}

//==============================================================================
void VQ_MidiKeyboardComponent::setKeyPressForNote (const juce::KeyPress& key, int midiNoteOffsetFromC)
{
    // Leaves at most one key for a note. The two arrays run in parallel, with equal indices
    // belonging together, so they must be added to and removed from in step.
    removeKeyPressForNote (midiNoteOffsetFromC);
    keyPresses.add (key);
    keyPressNotes.add (midiNoteOffsetFromC);
}

void VQ_MidiKeyboardComponent::removeKeyPressForNote (int midiNoteOffsetFromC)
{
    // Runs backwards so that a removal doesn't shift entries still to be checked.
    for (int i = keyPressNotes.size(); --i >= 0;)
    {
        if (keyPressNotes.getUnchecked (i) == midiNoteOffsetFromC)
        {
            keyPressNotes.remove (i);
            keyPresses.remove (i);
        }
    }
}

void VQ_MidiKeyboardComponent::clearKeyMappings()
{
    // Must come first: keyStateChanged() finds notes to release by walking the mappings, so once
    // these are gone it could no longer end a held note.
    resetAnyKeysInUse();
    keyPressNotes.clear();
    keyPresses.clear();
}

void VQ_MidiKeyboardComponent::setKeyPressBaseOctave (int newOctaveNumber)
{
    keyMappingOctave = newOctaveNumber;
}

// The callback doesn't say which key changed, so each mapping is polled and compared with
// keysPressed. That record also stops auto-repeat from playing a held note again. Returns true
// only if a note started or ended, which leaves other keys to be handled elsewhere.
bool VQ_MidiKeyboardComponent::keyStateChanged (bool)
{
    bool keyPressUsed = false;

    for (int i = keyPresses.size(); --i >= 0;)
    {
        const auto note = 12 * keyMappingOctave + keyPressNotes.getUnchecked (i);
        // The base octave can push mapped notes past the MIDI range: in octave 10, offset 8 would
        // be note 128.
        if (! juce::isPositiveAndBelow (note, 128))
            continue;

        if (isKeyDown (keyPresses.getReference (i)))
        {
            if (! keysPressed[note])
            {
                keysPressed.setBit (note);
                state.noteOn (midiChannel, note, velocity);
                keyPressUsed = true;
            }
        }
        else if (keysPressed[note])
        {
            keysPressed.clearBit (note);
            state.noteOff (midiChannel, note, 0.0f);
            keyPressUsed = true;
        }
    }

    return keyPressUsed;
}

void VQ_MidiKeyboardComponent::focusLost (FocusChangeType)
{
    // Key releases go to whichever component has the focus, so notes still held here would
    // otherwise keep sounding.
    resetAnyKeysInUse();
}

//==============================================================================
void VQ_MidiKeyboardComponent::getKeyPosition (int midiNoteNumber, float targetKeyWidth, int& x, int& w) const
{
    // Seven white keys make an octave. Note 61 at 16 pixels a key is octave 5, semitone 1: x = 5 *
    // 7 * 16 + 0.58 * 16 = 569 and w = 0.7 * 16 = 11, both rounded.
    const auto octave = midiNoteNumber / 12;
    const auto n = (size_t) (midiNoteNumber % 12);

    x = juce::roundToInt ((float) octave * 7.0f * targetKeyWidth + keyPositions[n] * targetKeyWidth);
    w = juce::roundToInt (keyWidths[n] * targetKeyWidth);
}

void VQ_MidiKeyboardComponent::getKeyPos (int midiNoteNumber, int& x, int& w) const
{
    getKeyPosition (midiNoteNumber, keyWidth, x, w);

    // Makes the lowest available note the origin. With a range from 21 and 16 pixels a key, that
    // note lies at 192, so note 60 moves from 560 to 368 before scrolling. Using the virtual
    // getKeyPosition() for both keeps an override consistent.
    int rx = 0, rw = 0;
    getKeyPosition (rangeStart, keyWidth, rx, rw);
    x -= xOffset + rx;
}

int VQ_MidiKeyboardComponent::getKeyStartPosition (int midiNoteNumber) const
{
    int x = 0, w = 0;
    getKeyPos (midiNoteNumber, x, w);
    return x;
}

juce::Rectangle<int> VQ_MidiKeyboardComponent::getWhiteNotePos (int midiNoteNumber) const
{
    int x = 0, w = 0;
    getKeyPos (midiNoteNumber, x, w);

    switch (orientation)
    {
        case verticalKeyboardFacingLeft:  return { 0, x, getWidth(), w };
        // Low notes are at the bottom in this orientation, so the distance along the keyboard is
        // measured up from the lower edge.
        case verticalKeyboardFacingRight: return { 0, getHeight() - x - w, getWidth(), w };
        case horizontalKeyboard:
        default:                          return { x, 0, w, getHeight() };
    }
}

juce::Rectangle<int> VQ_MidiKeyboardComponent::getBlackNotePos (int midiNoteNumber) const
{
    int x = 0, w = 0;
    getKeyPos (midiNoteNumber, x, w);
    const auto b = blackNoteLength;

    switch (orientation)
    {
        case verticalKeyboardFacingLeft:  return { getWidth() - b, x, b, w };
        case verticalKeyboardFacingRight: return { 0, getHeight() - x - w, b, w };
        case horizontalKeyboard:
        default:                          return { x, 0, w, b };
    }
}

int VQ_MidiKeyboardComponent::getEndOfHighestNote() const
{
    int x = 0, w = 0;
    getKeyPos (rangeEnd, x, w);
    return x + w;
}

int VQ_MidiKeyboardComponent::longSide() const noexcept
{
    return orientation == horizontalKeyboard ? getWidth() : getHeight();
}

int VQ_MidiKeyboardComponent::depth() const noexcept
{
    return orientation == horizontalKeyboard ? getHeight() : getWidth();
}

//==============================================================================
int VQ_MidiKeyboardComponent::xyToNote (juce::Point<int> pos, float& velocityOut)
{
    // With false as the second argument, points over a child component don't count, so a press on
    // a scroll button never plays the key beneath it.
    if (! reallyContains (pos, false))
    {
        velocityOut = 0.0f;
        return -1;
    }

    // Turns the point so that x runs from low to high notes and y from the back edge to the front.
    // Facing left in a component 100 wide, (90, 40) becomes (40, 10), ten pixels from the back.
    auto p = pos;
    if (orientation == verticalKeyboardFacingLeft)
        p = { pos.y, getWidth() - pos.x };
    else if (orientation == verticalKeyboardFacingRight)
        p = { getHeight() - pos.y, pos.x };

    return remappedXYToNote (p + juce::Point<int> (xOffset, 0), velocityOut);
}

// Expects x measured from the start of the lowest available key, without scrolling. resized()
// relies on this when it looks up a key that may not be visible.
int VQ_MidiKeyboardComponent::remappedXYToNote (juce::Point<int> pos, float& velocityOut) const
{
    const auto search = [&] (const auto& notesOfOctave, float length) -> int
    {
        // Starts at the C at or below the range, since the range may begin in mid-octave; notes
        // outside it are skipped below.
        for (int octaveStart = 12 * (rangeStart / 12); octaveStart <= rangeEnd; octaveStart += 12)
        {
            for (auto n : notesOfOctave)
            {
                const auto note = octaveStart + n;
                if (! isInRange (note))
                    continue;

                int kx = 0, kw = 0;
                getKeyPos (note, kx, kw);
                // Cancels the scroll offset that getKeyPos() subtracted, so the result doesn't
                // depend on the current scroll position.
                kx += xOffset;

                if (pos.x >= kx && pos.x < kx + kw)
                {
                    // Each kind of key is scaled by its own length. With a depth of 100 and black
                    // keys 70 long, y = 35 gives 0.5 on a black key but 0.35 on a white one.
                    velocityOut = (float) pos.y / length;
                    return note;
                }
            }
        }

        return -1;
    };

    // Black keys lie on top, so they are tried first within their length. A point between two of
    // them falls through to the white search.
    if (pos.y < blackNoteLength)
        if (const auto note = search (blackNotes, (float) blackNoteLength); note >= 0)
            return note;

    if (const auto note = search (whiteNotes, (float) depth()); note >= 0)
        return note;

    velocityOut = 0.0f;
    return -1;
}

// Uses the full-length rectangle for black notes too. Notes outside the range, including -1 for no
// key, are ignored, so callers needn't check.
void VQ_MidiKeyboardComponent::repaintNote (int midiNoteNumber)
{
    if (isInRange (midiNoteNumber))
        repaint (getWhiteNotePos (midiNoteNumber));
}

//==============================================================================
bool VQ_MidiKeyboardComponent::isHeldByAnotherSource (int note) const
{
    return std::find (mouseDownNotes.begin(), mouseDownNotes.end(), note) != mouseDownNotes.end();
}

void VQ_MidiKeyboardComponent::updateNoteUnderMouse (const juce::MouseEvent& e, bool isDown)
{
    updateNoteUnderMouse (e.getPosition(), isDown, e.source.getIndex());
}

void VQ_MidiKeyboardComponent::updateNoteUnderMouse (juce::Point<int> pos, bool isDown, int sourceIndex)
{
    // Touch screens may report more sources than the keyboard follows; those are ignored.
    if (! juce::isPositiveAndBelow (sourceIndex, maxPointerSources))
        return;

    const auto s = (size_t) sourceIndex;
    float v = 0.0f;
    const auto note = xyToNote (pos, v);

    // Both the key left and the key entered need repainting, as the mouse-over overlay moves
    // between them.
    if (note != mouseOverNotes[s])
    {
        repaintNote (mouseOverNotes[s]);
        repaintNote (note);
        mouseOverNotes[s] = note;
    }

    const auto release = [this, s]
    {
        const auto held = mouseDownNotes[s];
        // Cleared before the search below, which would otherwise find this source's own slot and
        // never send the note-off.
        mouseDownNotes[s] = -1;

        if (! isHeldByAnotherSource (held))
            state.noteOff (midiChannel, held, 0.0f);
    };

    if (isDown)
    {
        // Moving within a held key sends nothing, so its velocity stays as it was at the press. On
        // another key the old note is released before the new one starts; off the keys it is only
        // released.
        if (note != mouseDownNotes[s])
        {
            if (mouseDownNotes[s] >= 0)
                release();

            if (note >= 0)
            {
                state.noteOn (midiChannel, note, (useMousePositionForVelocity ? v : 1.0f) * velocity);
                mouseDownNotes[s] = note;
            }
        }
    }
    else if (mouseDownNotes[s] >= 0)
    {
        release();
    }
}

void VQ_MidiKeyboardComponent::mouseDown (const juce::MouseEvent& e)
{
    float v = 0.0f;
    const auto note = xyToNote (e.getPosition(), v);

    // The hook is asked before the note-on is sent, and only when there is a key under the
    // pointer.
    if (note >= 0 && mouseDownOnKey (note, e))
        updateNoteUnderMouse (e, true);
}

void VQ_MidiKeyboardComponent::mouseDrag (const juce::MouseEvent& e)
{
    float v = 0.0f;
    const auto note = xyToNote (e.getPosition(), v);

    if (note >= 0)
        mouseDraggedToKey (note, e);

    // Called even with no key under the pointer, so that sliding off the keys releases the held
    // note.
    updateNoteUnderMouse (e, true);
}

void VQ_MidiKeyboardComponent::mouseUp (const juce::MouseEvent& e)    { updateNoteUnderMouse (e, false); }
void VQ_MidiKeyboardComponent::mouseMove (const juce::MouseEvent& e)  { updateNoteUnderMouse (e, false); }
void VQ_MidiKeyboardComponent::mouseEnter (const juce::MouseEvent& e) { updateNoteUnderMouse (e, false); }
// The point has left the component by now, so xyToNote() returns -1 and the mouse-over mark is
// cleared.
void VQ_MidiKeyboardComponent::mouseExit (const juce::MouseEvent& e)  { updateNoteUnderMouse (e, false); }

void VQ_MidiKeyboardComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // The sign follows the direction of the keys. A positive deltaY lowers the first key when low
    // notes are at the top (facing left) and raises it in the other two orientations. A horizontal
    // keyboard prefers deltaX if there is any.
    const auto amount = (orientation == horizontalKeyboard && wheel.deltaX != 0.0f)
                            ? wheel.deltaX
                            : (orientation == verticalKeyboardFacingLeft ? wheel.deltaY : -wheel.deltaY);

    setLowestVisibleKeyFloat (firstKey - amount * keyWidth);
}

//==============================================================================
void VQ_MidiKeyboardComponent::handleNoteOn (juce::MidiKeyboardState*, int, int, float)
{
    // May run on the audio thread, so nothing here may repaint or touch the component; the atomic
    // flag is all that crosses over.
    shouldCheckState = true;
}

void VQ_MidiKeyboardComponent::handleNoteOff (juce::MidiKeyboardState*, int, int, float)
{
    shouldCheckState = true;
}

bool VQ_MidiKeyboardComponent::isShownDown (int note) const
{
    return state.isNoteOnForChannels (midiInChannelMask, note);
}

void VQ_MidiKeyboardComponent::timerCallback()
{
    // The flag is cleared before the scan, not after it. A note that changes during the scan
    // raises it again and is picked up on the next tick.
    if (! shouldCheckState.exchange (false))
        return;

    for (int note = rangeStart; note <= rangeEnd; ++note)
    {
        const auto isOn = isShownDown (note);
        if (keysCurrentlyDrawnDown[note] != isOn)
        {
            // Records what the repaint below will show. paint() doesn't read it; it only tells
            // later ticks which keys have changed.
            keysCurrentlyDrawnDown.setBit (note, isOn);
            repaintNote (note);
        }
    }
}

//==============================================================================
void VQ_MidiKeyboardComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    // The setters call this method directly, possibly before the component has a size. Their new
    // values are stored already and take effect at the next real resize.
    if (w <= 0 || h <= 0)
        return;

    const auto length = longSide();
    blackNoteLength = juce::roundToInt ((float) depth() * 0.7f);

    // Still includes the previous layout's scroll offset. Adding xOffset back, as the button test
    // below does, gives the full length of the keys: 1200 pixels for notes 0 to 127 at 16 pixels a
    // key.
    auto end = getEndOfHighestNote();

    if ((int) firstKey != rangeStart)
    {
        // Both positions carry the same offset, so the difference is the full length of the keys.
        // If that fits, there is no reason to stay scrolled.
        if (end - getKeyStartPosition (rangeStart) <= length)
        {
            firstKey = (float) rangeStart;
            sendChangeMessage();
            repaint();
        }
    }

    // Buttons whenever the keys do not fit. (Comparing the scrolled end against the length
    // plus twice the scroll offset would hide them after a jump from far up to the lowest
    // key, leaving a keyboard that does not fit without its buttons.)
    const auto showScrollButtons = canScroll && (rangeStart < (int) firstKey || end + xOffset > length);
    scrollDown.setVisible (showScrollButtons);
    scrollUp.setVisible (showScrollButtons);
    // The positions below must be measured unscrolled, and without buttons the keys start right at
    // the edge.
    xOffset = 0;

    if (showScrollButtons)
    {
        // Buttons are 12 pixels thick, or half the length if that is less, so the two never
        // overlap.
        const auto b = juce::jmin (12, length / 2);

        if (orientation == horizontalKeyboard)
        {
            scrollDown.setBounds (0, 0, b, h);
            scrollUp.setBounds (w - b, 0, b, h);
        }
        else if (orientation == verticalKeyboardFacingLeft)
        {
            scrollDown.setBounds (0, 0, w, b);
            scrollUp.setBounds (0, h - b, w, b);
        }
        else
        {
            scrollDown.setBounds (0, h - b, w, b);
            scrollUp.setBounds (0, 0, w, b);
        }

        // The last key that can start the view with the highest note still in it.
        end = getEndOfHighestNote();
        float unused = 0.0f;
        // The keys get the length minus both buttons. With 1200 pixels of keys in 600, the view
        // may start no further than 1200 - 576 = 624. The point there hits black note 66, and the
        // + 1 gives 67, which starts at exactly 624, so the last key ends at the upper button.
        const auto lastStart = remappedXYToNote ({ end - (length - 2 * b), 0 }, unused) + 1;

        if (lastStart >= 0 && (int) firstKey > lastStart)
        {
            firstKey = (float) juce::jlimit (rangeStart, rangeEnd, lastStart);
            sendChangeMessage();
        }

        // Places the first visible key just past the button at the low end. Note 48 starts at 448
        // for 16-pixel keys from note 0, so the offset is 436 and the key is drawn at 12.
        xOffset = getKeyStartPosition ((int) firstKey) - b;
    }
    else if ((int) firstKey != rangeStart)
    {
        // Reached when scrolling is switched off while the view is scrolled: it goes back to the
        // lowest key, even if the keys don't all fit.
        firstKey = (float) rangeStart;
        sendChangeMessage();
    }
    else
    {
        firstKey = (float) rangeStart;
    }

    repaint();
}

//==============================================================================
juce::ColourGradient VQ_MidiKeyboardComponent::makeShadow (juce::Colour c) const
{
    // Fades to the same colour at zero alpha over about ten pixels from the back edge, which is
    // the right-hand side for a keyboard facing left.
    const auto clear = c.withAlpha (0.0f);
    const auto w = (float) getWidth();

    switch (orientation)
    {
        case verticalKeyboardFacingLeft:  return { c, w - 1.0f, 0.0f, clear, w - 10.0f, 0.0f, false };
        case verticalKeyboardFacingRight: return { c, 0.0f, 0.0f, clear, 10.0f, 0.0f, false };
        case horizontalKeyboard:
        default:                          return { c, 0.0f, 0.0f, clear, 0.0f, 10.0f, false };
    }
}

void VQ_MidiKeyboardComponent::paint (juce::Graphics& g)
{
    refreshColors();

    const auto w = getWidth(), h = getHeight();
    // The component is opaque, so the area the keys don't reach has to be filled as well.
    g.fillAll (findColour (Colours::whiteNoteColourId));

    const auto lineColour = findColour (Colours::keySeparatorLineColourId);
    const auto textColour = findColour (Colours::textLabelColourId);
    const auto blackColour = findColour (Colours::blackNoteColourId);

    const auto isOver = [this] (int note)
    { return std::find (mouseOverNotes.begin(), mouseOverNotes.end(), note) != mouseOverNotes.end(); };

    // White keys, then the shadow and front line, then black keys: each layer covers part of the
    // one before, so the order matters.
    for (int octave = 0; octave < 128; octave += 12)
    {
        for (auto n : whiteNotes)
        {
            const auto note = octave + n;
            if (! isInRange (note))
                continue;

            const auto r = getWhiteNotePos (note);
            drawWhiteNote (note, g, r.getX(), r.getY(), r.getWidth(), r.getHeight(), isShownDown (note), isOver (note),
                           lineColour, textColour);
        }
    }

    const auto end = getEndOfHighestNote();
    g.setGradientFill (makeShadow (blackColour.withAlpha (1.0f)));

    if (orientation == horizontalKeyboard)
        g.fillRect (0, 0, end, 10);
    else if (orientation == verticalKeyboardFacingLeft)
        g.fillRect (w - 10, 0, 10, end);
    else
        g.fillRect (0, 0, 10, end);

    g.setColour (lineColour);

    if (orientation == horizontalKeyboard)
        g.fillRect (0, h - 1, end, 1);
    else if (orientation == verticalKeyboardFacingLeft)
        g.fillRect (0, 0, 1, end);
    else
        g.fillRect (w - 1, 0, 1, end);

    for (int octave = 0; octave < 128; octave += 12)
    {
        for (auto n : blackNotes)
        {
            const auto note = octave + n;
            if (! isInRange (note))
                continue;

            const auto r = getBlackNotePos (note);
            drawBlackNote (note, g, r.getX(), r.getY(), r.getWidth(), r.getHeight(), isShownDown (note), isOver (note),
                           blackColour);
        }
    }

    // The shadow band lies over the black keys too.
    g.setGradientFill (makeShadow (blackColour));
    // Fills the whole component, but the gradient is fully transparent beyond its ten pixels, so
    // the rest stays as drawn.
    g.fillAll();
}

void VQ_MidiKeyboardComponent::drawWhiteNote (int midiNoteNumber, juce::Graphics& g, int x, int y, int w, int h, bool isDown,
                                              bool isOver, const juce::Colour& lineColour, const juce::Colour& textColour)
{
    auto c = isDown ? findColour (Colours::keyDownOverlayColourId) : findColour (Colours::whiteNoteColourId);
    if (isOver)
        c = c.overlaidWith (findColour (Colours::mouseOverKeyOverlayColourId));

    // Shifts the hue slightly along a horizontal keyboard: a key at x = 600 is turned by 0.04 of
    // the colour circle. Vertical keyboards have x = 0 for each key, so no shift.
    g.setColour (c.withRotatedHue ((float) x / 15000.0f));
    g.fillRect (x, y, w, h);

    const auto text = getWhiteNoteText (midiNoteNumber);
    if (text.isNotEmpty() && h > 10)
    {
        g.setColour (textColour);
        g.setFont (juce::Font (juce::jmin (12.0f, keyWidth * 0.9f)).withHorizontalScale (0.8f));

        const auto justification = orientation == horizontalKeyboard           ? juce::Justification::centredBottom
                                   : orientation == verticalKeyboardFacingLeft ? juce::Justification::centredLeft
                                                                               : juce::Justification::centredRight;
        g.drawFittedText (text, x + 2, y + 2, w - 4, h - 4, justification, 1);
    }

    g.setColour (lineColour);

    if (orientation == horizontalKeyboard)
        g.fillRect (x, y, 1, h);
    else if (orientation == verticalKeyboardFacingLeft)
        g.fillRect (x, y, w, 1);
    else
        g.fillRect (x, y + h - 1, w, 1);

    // Each key draws the line at its low end only, so the highest key has to add the one at its
    // far end.
    if (midiNoteNumber == rangeEnd)
    {
        if (orientation == horizontalKeyboard)
            g.fillRect (x + w, y, 1, h);
        else if (orientation == verticalKeyboardFacingLeft)
            g.fillRect (x, y + h, w, 1);
        else
            g.fillRect (x, y - 1, w, 1);
    }
}

void VQ_MidiKeyboardComponent::drawBlackNote (int, juce::Graphics& g, int x, int y, int w, int h, bool isDown, bool isOver,
                                              const juce::Colour& noteFillColour)
{
    auto c = noteFillColour;
    if (isDown)
        c = c.overlaidWith (findColour (Colours::keyDownOverlayColourId));
    if (isOver)
        c = c.overlaidWith (findColour (Colours::mouseOverKeyOverlayColourId));

    g.setColour (c);
    g.fillRect (x, y, w, h);

    // Below ten pixels there is no room for the outline or highlight, and the plain fill is all
    // that's drawn.
    if (h < 10)
        return;

    // A pressed key gets an outline in place of the highlight, which makes it look flat rather
    // than raised.
    if (isDown)
    {
        g.setColour (noteFillColour);
        g.drawRect (x, y, w, h);
        return;
    }

    g.setColour (c.withMultipliedBrightness (1.6f));
    // The side margin is an eighth of the shorter side but at least one pixel. A horizontal key of
    // 11 by 70 gets a highlight 9 wide and 61 long, leaving a darker strip at the front.
    const auto i = juce::jmax (1, juce::jmin (w, h) / 8);

    if (orientation == horizontalKeyboard)
        g.fillRect (x + i, y, w - 2 * i, 7 * h / 8);
    else if (orientation == verticalKeyboardFacingLeft)
        g.fillRect (x + w / 8, y + i, w - w / 8, h - 2 * i);
    else
        g.fillRect (x, y + i, 7 * w / 8, h - 2 * i);
}

juce::String VQ_MidiKeyboardComponent::getWhiteNoteText (int midiNoteNumber)
{
    // Only Cs are labelled, and only on keys wide enough for the text. With middle C set to 3,
    // note 60 reads C3 and note 48 reads C2.
    if (midiNoteNumber % 12 == 0 && keyWidth > 14.0f)
        return juce::MidiMessage::getMidiNoteName (midiNoteNumber, true, true, octaveNumForMiddleC);

    return {};
}

void VQ_MidiKeyboardComponent::drawUpDownButton (juce::Graphics& g, int w, int h, bool isMouseOver, bool isButtonDown,
                                                 bool movesOctavesUp)
{
    g.fillAll (findColour (juce::KeyboardComponentBase::upDownButtonBackgroundColourId));

    // The arrow starts out pointing right and is turned clockwise by this fraction of a circle.
    // Facing left, higher notes are further down, so "up" is a quarter turn and points down.
    float turns = 0.0f;
    switch (orientation)
    {
        case horizontalKeyboard:          turns = movesOctavesUp ? 0.0f : 0.5f; break;
        case verticalKeyboardFacingLeft:  turns = movesOctavesUp ? 0.25f : 0.75f; break;
        case verticalKeyboardFacingRight: turns = movesOctavesUp ? 0.75f : 0.25f; break;
        default: break;
    }

    juce::Path arrow;
    arrow.addTriangle (0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f);
    arrow.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::twoPi * turns, 0.5f, 0.5f));

    g.setColour (findColour (juce::KeyboardComponentBase::upDownButtonArrowColourId)
                     .withAlpha (isButtonDown ? 1.0f : (isMouseOver ? 0.6f : 0.4f)));
    g.fillPath (arrow, arrow.getTransformToScaleToFit (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f, true));
}

//==============================================================================
void VQ_MidiKeyboardComponent::lookAndFeelChanged()
{
    ColorShiftingComponent::lookAndFeelChanged();
    // A colour set on the component itself takes precedence over its look-and-feel, so white keys
    // follow the default look-and-feel. It's copied here, and so has to be fetched again after
    // each change.
    setColour (Colours::whiteNoteColourId, juce::LookAndFeel::getDefaultLookAndFeel().findColour (Colours::whiteNoteColourId));
}

void VQ_MidiKeyboardComponent::colourChanged()
{
    repaint();
}

#pragma once

#include "ColorShiftingComponent.h"
#include "DisplayTimer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <functional>

class VQ_MidiKeyboardComponent;

/** One of the keyboard's two octave scroll buttons; step -1 scrolls down, +1 up. */
class VQ_MidiKeyboardUpDownButton : public juce::Button
{
public:
    VQ_MidiKeyboardUpDownButton (VQ_MidiKeyboardComponent& owner, int step);

    void clicked() override;
    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

    const int step;

private:
    VQ_MidiKeyboardComponent& owner;
};

/** The on-screen piano keyboard.

    It edits a keyboard state it does not own: pressing and dragging on the keys, or typing
    mapped computer keys, sends note-ons and note-offs to the state, and every note the state
    holds on a displayed channel (from MIDI input, other views or this one) is drawn pressed.
    The processor that owns the state turns its messages into MIDI in its audio block.

    The geometry is the classic piano layout: white keys of a set width, black keys at fixed
    fractions of it, a pixel offset for the visible part and octave scroll buttons at both
    ends when the range does not fit. The velocity grows from the keys' back edge to their
    front edge.

    Threads: everything runs on the message thread except the state's note callbacks, which
    arrive on whichever thread changed the state (the audio thread for MIDI input) and only
    raise a flag that a 50 ms timer reads. Sends a change message whenever the first visible
    key changes. */
class VQ_MidiKeyboardComponent : public ColorShiftingComponent,
                                 public juce::MidiKeyboardState::Listener,
                                 public juce::ChangeBroadcaster,
                                 private DisplayTimer
{
public:
    enum Orientation
    {
        horizontalKeyboard,
        verticalKeyboardFacingLeft,
        verticalKeyboardFacingRight
    };

    VQ_MidiKeyboardComponent (juce::MidiKeyboardState& state, Orientation orientation);
    ~VQ_MidiKeyboardComponent() override;

    //==============================================================================
    void setKeyWidth (float widthInPixels);
    float getKeyWidth() const noexcept { return keyWidth; }

    void setOrientation (Orientation);
    Orientation getOrientation() const noexcept { return orientation; }

    /** Limits both to 0..127; the first visible key stays inside the range. */
    void setAvailableRange (int lowestNote, int highestNote);
    int getRangeStart() const noexcept { return rangeStart; }
    int getRangeEnd() const noexcept { return rangeEnd; }

    void setLowestVisibleKey (int noteNumber);
    void setLowestVisibleKeyFloat (float noteNumber);
    float getLowestVisibleKey() const noexcept { return firstKey; }

    void setScrollButtonsVisible (bool);
    bool areScrollButtonsShown() const noexcept { return scrollDown.isVisible(); }
    VQ_MidiKeyboardUpDownButton& getScrollButton (int step) noexcept { return step < 0 ? scrollDown : scrollUp; }

    /** Releases every note this keyboard holds, then plays on the channel (limited to 1..16). */
    void setMidiChannel (int midiChannelNumber);
    int getMidiChannel() const noexcept { return midiChannel; }

    /** Bit n shows the notes held on channel n + 1. */
    void setMidiChannelsToDisplay (int midiChannelMask);

    void setVelocity (float velocity, bool useMousePositionForVelocity);

    /** Note-offs for every note held by computer keys or pointers. */
    void resetAnyKeysInUse();

    void setOctaveForMiddleC (int octaveNumber);
    int getOctaveForMiddleC() const noexcept { return octaveNumForMiddleC; }

    //==============================================================================
    void setKeyPressForNote (const juce::KeyPress&, int midiNoteOffsetFromC);
    void removeKeyPressForNote (int midiNoteOffsetFromC);
    void clearKeyMappings();
    void setKeyPressBaseOctave (int newOctaveNumber);

    /** Whether a mapped computer key is held now; the keyboard's own view of the keys unless
        replaced (tests type on it this way). */
    std::function<bool (const juce::KeyPress&)> isKeyDown;

    //==============================================================================
    virtual void getKeyPosition (int midiNoteNumber, float keyWidth, int& x, int& w) const;
    /** The key's position along the keyboard as drawn now, after scrolling. */
    void getKeyPos (int midiNoteNumber, int& x, int& w) const;
    int getKeyStartPosition (int midiNoteNumber) const;
    /** The full-length rectangle of a note, white or black. */
    juce::Rectangle<int> getWhiteNotePos (int midiNoteNumber) const;

    /** The note under a point of the component and the velocity there; -1 for no key. */
    int xyToNote (juce::Point<int>, float& velocityOut);
    /** The same for a point already turned into keyboard coordinates. */
    int remappedXYToNote (juce::Point<int>, float& velocityOut) const;

    void repaintNote (int midiNoteNumber);

    /** Plays with one pointer source (a mouse or one finger of a touch screen): the note under
        the point, held while the source is down, released when it leaves the key or lifts
        unless another source still holds it. */
    void updateNoteUnderMouse (juce::Point<int>, bool isDown, int sourceIndex);

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusLost (FocusChangeType) override;
    void lookAndFeelChanged() override;
    void colourChanged() override;

    void handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;

    /** Pointer sources with an index from 0 up to this are followed; others are ignored. */
    static constexpr int maxPointerSources = 10;

protected:
    virtual void drawWhiteNote (int midiNoteNumber, juce::Graphics&, int x, int y, int w, int h, bool isDown, bool isOver,
                                const juce::Colour& lineColour, const juce::Colour& textColour);
    virtual void drawBlackNote (int midiNoteNumber, juce::Graphics&, int x, int y, int w, int h, bool isDown, bool isOver,
                                const juce::Colour& noteFillColour);
    virtual juce::String getWhiteNoteText (int midiNoteNumber);
    virtual void drawUpDownButton (juce::Graphics&, int w, int h, bool isMouseOver, bool isButtonDown, bool movesOctavesUp);
    /** False cancels the press. */
    virtual bool mouseDownOnKey (int midiNoteNumber, const juce::MouseEvent&) { juce::ignoreUnused (midiNoteNumber); return true; }
    virtual void mouseDraggedToKey (int midiNoteNumber, const juce::MouseEvent&) { juce::ignoreUnused (midiNoteNumber); }

private:
    friend class VQ_MidiKeyboardUpDownButton;

    void timerCallback() override;
    void scrollByButton (int step);
    void updateNoteUnderMouse (const juce::MouseEvent&, bool isDown);
    bool isHeldByAnotherSource (int note) const;
    bool isShownDown (int note) const;
    bool isInRange (int note) const noexcept { return note >= rangeStart && note <= rangeEnd; }
    juce::Rectangle<int> getBlackNotePos (int midiNoteNumber) const;
    int getEndOfHighestNote() const;
    int longSide() const noexcept;
    int depth() const noexcept;
    juce::ColourGradient makeShadow (juce::Colour) const;

    juce::MidiKeyboardState& state;
    int xOffset = 0;
    int blackNoteLength = 1;
    float keyWidth = 16.0f;
    Orientation orientation;

    int midiChannel = 1;
    int midiInChannelMask = 0xffff;
    float velocity = 1.0f;

    std::array<int, maxPointerSources> mouseOverNotes, mouseDownNotes;
    juce::BigInteger keysPressed, keysCurrentlyDrawnDown;
    std::atomic<bool> shouldCheckState { false };

    int rangeStart = 0, rangeEnd = 127;
    float firstKey = 48.0f;
    bool canScroll = true, useMousePositionForVelocity = true;

    VQ_MidiKeyboardUpDownButton scrollDown { *this, -1 }, scrollUp { *this, 1 };

    juce::Array<juce::KeyPress> keyPresses;
    juce::Array<int> keyPressNotes;
    int keyMappingOctave = 6;
    int octaveNumForMiddleC = 3;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VQ_MidiKeyboardComponent)
};

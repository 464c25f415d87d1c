// The synthesizer editor's keyboard strip on the real synthesizer: the wheels and the display
// of sounding MPE notes.

#include "SynthEditorTestSupport.h"

#include "ui/editor/MPE_NoteDisplay.h"
#include "ui/editor/ModWheel.h"
#include "ui/editor/PitchWheel.h"
#include "ui/style/VQ_MidiKeyboardComponent.h"

namespace synthKeyboardStripTest
{
using namespace lumenara::test;

using KeyboardStrip = SynthEditorTest;

TEST_F (KeyboardStrip, TheWheelHandleFollowsTheValue)
{
    auto& modWheel = param (LumenaraSynthAP::modWheelIndex);
    ModWheel wheel (&modWheel);
    wheel.setName ("Mod Wheel");
    wheel.setSize (30, 124);

    // Handle 20 pixels high, centred at 12 for the top value and at 112 for the bottom one.
    for (const auto [value, handleTop] : { std::pair (1.0f, 2), std::pair (0.0f, 102) })
    {
        modWheel.updateValue (value, false, 0.0);
        const auto image = snapshot (wheel);
        const auto handle = wheel.findColour (StyleSheet::backgroundColourId);
        const auto slot = wheel.findColour (StyleSheet::deepBackgroundColourId);

        EXPECT_GT (shareOfColour (image, { 4, handleTop + 2, 22, 16 }, handle), 0.95f) << value;
        EXPECT_GT (shareOfColour (image, { 4, handleTop == 2 ? 60 : 40, 22, 20 }, slot), 0.95f) << value;
        EXPECT_TRUE (wheel.getName().isEmpty());
    }

    // The value follows the pointer's height.
    dragGesture (wheel, { 15.0f, 100.0f }, { 15.0f, 31.0f });
    EXPECT_NEAR (modWheel.getValue(), 0.75f, 0.01f);
}

TEST_F (KeyboardStrip, ThePitchWheelSpringsBackAndBendsTheSoundingNote)
{
    struct Case { bool mpe; int channel; };

    for (const auto c : { Case { false, 5 }, Case { true, 2 } })
    {
        synth->setMPEEnabled (c.mpe);
        auto& instrument = synth->getMPEInstrument();
        instrument.releaseAllNotes();
        instrument.noteOn (c.channel, 60, juce::MPEValue::from7BitInt (100));
        ASSERT_EQ (instrument.getNumPlayingNotes(), 1);

        auto& bend = param (LumenaraSynthAP::pitchBendIndex);
        PitchWheel wheel ("Pitch Bend", &bend, &synth->getSynthesiser());
        wheel.setSize (30, 124);

        // A press (any button) starts the spring and changes nothing; a drag to the top bends fully.
        wheel.mouseDown (mouseEvent (wheel, { 15.0f, 60.0f }, { 15.0f, 60.0f }, juce::ModifierKeys::rightButtonModifier));
        EXPECT_FLOAT_EQ (bend.getParamValue(), 0.0f);
        EXPECT_TRUE (wheel.isSpringing());
        wheel.mouseDrag (mouseEvent (wheel, { 15.0f, -10.0f }, { 15.0f, 60.0f }, juce::ModifierKeys::leftButtonModifier, 1, true));
        EXPECT_FLOAT_EQ (bend.getParamValue(), 1.0f);
        wheel.updatePitchWheelInSynth();
        const auto fullBend = (float) instrument.getNote (0).totalPitchbendInSemitones;
        EXPECT_GT (fullBend, 0.1f) << c.mpe;

        // Released, each step keeps 70 % of the bend, and the note follows.
        float expected = 1.0f;
        int steps = 0;
        while (wheel.isSpringing() && steps < 100)
        {
            const auto before = expected;
            wheel.springStep();
            ++steps;
            expected = std::abs (0.9f * before) < 0.01f ? 0.0f : 0.7f * before;
            ASSERT_NEAR (bend.getParamValue(), expected, 1.0e-4f) << steps;
            EXPECT_NEAR (instrument.getNote (0).totalPitchbendInSemitones, fullBend * expected, fullBend / 4000.0f) << steps;
        }

        EXPECT_EQ (steps, 14);
        EXPECT_FLOAT_EQ (bend.getParamValue(), 0.0f);
        // The rest position is MIDI's centre: no bend at all is left on the note.
        EXPECT_EQ (instrument.getNote (0).totalPitchbendInSemitones, 0.0) << c.mpe;
        instrument.releaseAllNotes();
    }
}

TEST_F (KeyboardStrip, ASoundingNoteShowsItsCircleWhereItsPitchIs)
{
    juce::MidiKeyboardState state;
    VQ_MidiKeyboardComponent keyboard (state, VQ_MidiKeyboardComponent::horizontalKeyboard);
    keyboard.setBounds (0, 0, 818, 124);
    auto& instrument = synth->getMPEInstrument();
    synth->setMPEEnabled (true);
    MPE_NoteDisplay display (instrument, keyboard);
    display.setBounds (keyboard.getBounds());

    // The display spreads the pitches evenly from key 0's start to key 127's.
    const auto k0 = (float) keyboard.getKeyStartPosition (0);
    const auto pixelsPerSemitone = ((float) keyboard.getKeyStartPosition (127) - k0) / 127.0f;
    const auto note = 64;
    instrument.noteOn (2, note, juce::MPEValue::from7BitInt (100));
    instrument.pressure (2, juce::MPEValue::maxValue());
    instrument.timbre (2, juce::MPEValue::minValue());

    juce::Point<float> centre;
    float radius = 0.0f;
    ASSERT_TRUE (display.circleFor (instrument.getNote (0), centre, radius));
    EXPECT_FLOAT_EQ (radius, 31.0f);
    EXPECT_FLOAT_EQ (centre.y, 82.0f);
    EXPECT_NEAR (centre.x, k0 + (float) note * pixelsPerSemitone, 0.01f);

    const auto image = snapshot (display);
    const auto accent = display.findColour (StyleSheet::accentColourId);
    EXPECT_GT (image.getPixelAt ((int) centre.x, (int) centre.y).getAlpha(), 100);
    EXPECT_TRUE (coloursClose (image.getPixelAt ((int) centre.x, (int) centre.y).withAlpha (1.0f),
                               accent.withRotatedHue (31.0f / 150.0f), 24));
    EXPECT_EQ (image.getPixelAt ((int) centre.x, 10).getAlpha(), 0);

    // Bent up two semitones (the zone's bend range is 48 on member channels) and fully bright.
    instrument.pitchbend (2, juce::MPEValue::from14BitInt (8192 + 8192 * 2 / 48));
    instrument.timbre (2, juce::MPEValue::maxValue());
    ASSERT_TRUE (display.circleFor (instrument.getNote (0), centre, radius));
    EXPECT_NEAR (centre.x, k0 + (float) (note + 2) * pixelsPerSemitone, 0.05f);
    EXPECT_FLOAT_EQ (centre.y, 41.0f);

    // No pressure: no circle is seen although the note sounds.
    instrument.pressure (2, juce::MPEValue::minValue());
    EXPECT_EQ (paintedPixels (snapshot (display)), 0);

    // A note left of the visible keys once the keyboard scrolls up: no circle at all.
    instrument.releaseAllNotes();
    keyboard.setLowestVisibleKey (90);
    ASSERT_GT (keyboard.getLowestVisibleKey(), 30.0f);
    instrument.noteOn (3, 24, juce::MPEValue::from7BitInt (100));
    instrument.pressure (3, juce::MPEValue::maxValue());
    ASSERT_EQ (instrument.getNumPlayingNotes(), 1);
    EXPECT_FALSE (display.circleFor (instrument.getNote (0), centre, radius));
    EXPECT_EQ (paintedPixels (snapshot (display)), 0);

    // The display takes no clicks: the keys below stay playable.
    bool self = true, children = true;
    display.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
    instrument.releaseAllNotes();
}

} // namespace synthKeyboardStripTest

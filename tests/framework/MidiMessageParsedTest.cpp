/*
 * Checks how a MIDI message is reduced to a type name and a float value, and when a stored message
 * counts as equal to another. Notes and the wheel are scaled to 0..1, while controllers and
 * program changes keep their raw numbers. Pressure messages get an empty type and the value 0.
 * Equality looks at what identifies the trigger, and at a controller's value only on request.
 */
#include "framework/MidiMessageParsed.h"

#include <gtest/gtest.h>

namespace midiMessageParsedTest
{
using juce::MidiMessage;

TEST (MidiMessageParsed, KindsAndValues)
{
    const struct { MidiMessage m; const char* type; float value; } cases[] = {
        { MidiMessage::noteOn (3, 60, (juce::uint8) 127), "NoteOn", 1.0f },
        { MidiMessage::noteOff (3, 60), "NoteOn", 0.0f },
        { MidiMessage::controllerEvent (1, 7, 100), "Control", 100.0f },
        { MidiMessage::programChange (1, 5), "Program", 5.0f },
        { MidiMessage::pitchWheel (1, 16383), "PitchWheel", 1.0f },
        { MidiMessage::channelPressureChange (1, 50), "", 0.0f },
        { MidiMessage::aftertouchChange (1, 60, 50), "", 0.0f },
    };

    for (auto& c : cases)
    {
        MidiMessageParsed p (c.m, juce::String ("dev"));
        EXPECT_EQ (p.getType(), c.type) << c.m.getDescription();
        EXPECT_FLOAT_EQ (p.value, c.value) << c.m.getDescription();
        // The static conversion is also held to the 7-bit maximum for every kind in the table, the
        // 14-bit wheel included.
        EXPECT_LE (MidiMessageParsed::valueOf (c.m), 127.0f);
    }

    // Small controller values: the input constructor and incoming updates have thresholds.
    EXPECT_EQ (MidiMessageParsed (MidiMessage::controllerEvent (1, 7, 2), (juce::MidiInput*) nullptr).value, 0.0f);
    // Built with a device name, the message keeps the same small value that the other constructor
    // turns into 0.
    EXPECT_EQ (MidiMessageParsed (MidiMessage::controllerEvent (1, 7, 2), juce::String()).value, 2.0f);
    MidiMessageParsed p;
    p.setValueFromIncomingMidi (MidiMessage::controllerEvent (1, 7, 2));
    EXPECT_EQ (p.value, 0.0f);
    // The threshold lies between 2 and 3, and a value that passes it is kept whole, not reduced by
    // the threshold.
    p.setValueFromIncomingMidi (MidiMessage::controllerEvent (1, 7, 3));
    EXPECT_EQ (p.value, 3.0f);
}

TEST (MidiMessageParsed, MatchingRules)
{
    MidiMessageParsed note (MidiMessage::noteOn (2, 64, 0.5f), juce::String());
    // A release has to match its press, otherwise a mapped note could never report going up.
    EXPECT_TRUE (note.isEqualTo (MidiMessage::noteOff (2, 64), false));
    EXPECT_FALSE (note.isEqualTo (MidiMessage::noteOn (3, 64, 0.5f), false));

    MidiMessageParsed cc (MidiMessage::controllerEvent (1, 7, 10), juce::String());
    EXPECT_TRUE (cc.isEqualTo (MidiMessage::controllerEvent (1, 7, 99), false));
    // With the second argument true the value counts too, so 99 no longer equals the stored 10.
    EXPECT_FALSE (cc.isEqualTo (MidiMessage::controllerEvent (1, 7, 99), true));
    EXPECT_FALSE (cc.isEqualTo (MidiMessage::controllerEvent (2, 7, 10), false));
    EXPECT_FALSE (cc.isEqualTo (MidiMessage::programChange (1, 7), false));   // other length

    // A learned wheel stands for the wheel on its channel, whatever its position.
    MidiMessageParsed wheel (MidiMessage::pitchWheel (4, 8192), juce::String());
    EXPECT_TRUE (wheel.isEqualTo (MidiMessage::pitchWheel (4, 100), false));
    EXPECT_FALSE (wheel.isEqualTo (MidiMessage::pitchWheel (5, 8192), false));

    MidiMessageParsed anyDevice (MidiMessage::controllerEvent (1, 7, 0), juce::String());
    MidiMessageParsed fromA (MidiMessage::controllerEvent (1, 7, 0), juce::String ("A"));
    // An empty device name on the stored side accepts a message from a named device, whereas two
    // different names never match.
    EXPECT_TRUE (anyDevice.isEqualTo (fromA));
    EXPECT_FALSE (fromA.isEqualTo (MidiMessageParsed (MidiMessage::controllerEvent (1, 7, 0), juce::String ("B"))));
}

} // namespace midiMessageParsedTest

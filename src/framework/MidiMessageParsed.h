#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** One learned MIDI trigger of a learnable control: the device it came from, the message
    that defines it (kind, channel and number), a value taken from that message and the
    per-trigger flags. A plain value class. */
class MidiMessageParsed
{
public:
    MidiMessageParsed() = default;

    /** A relative-encoder trigger on a controller of channel 1. */
    MidiMessageParsed (int controllerNumber, const juce::String& deviceName);

    /** From a message received from an input; controller values below 4 read as 0. */
    MidiMessageParsed (const juce::MidiMessage&, juce::MidiInput* input);

    /** From a message and a device name, without threshold. */
    MidiMessageParsed (const juce::MidiMessage&, const juce::String& deviceName);

    /** Takes the value from another message; controller values below 3 read as 0. */
    void setValueFromIncomingMidi (const juce::MidiMessage&);

    /** "NoteOn", "Control", "Program", "PitchWheel" or "" for other kinds. */
    juce::String getType() const;

    /** Whether an incoming message triggers this entry: same size, then same note and channel
        for notes (on or off), else the first two bytes (or all with compareAllBytes). */
    bool isEqualTo (const juce::MidiMessage& m, bool compareAllBytes) const noexcept;

    /** Whether two entries stand for the same trigger; an entry without device matches any device. */
    bool isEqualTo (const MidiMessageParsed& other) const noexcept;

    /** The value of a message as the triggers see it (see the .cpp for the table). */
    static float valueOf (const juce::MidiMessage&) noexcept;

    juce::String device;
    juce::MidiMessage message;
    int deviceMode = 0;
    float value = 0.0f;
    float lastNormalisedValue = -1.0f;
    bool fine = false;
    bool encoder = false;
};

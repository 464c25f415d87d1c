/*
 * Reduces a MIDI message to one value and decides whether a later message belongs to the same
 * trigger. Constructors given a message, and setValueFromIncomingMidi, take the value from
 * valueOf; some then cut the lowest controller values to 0. Matching compares the stored message
 * and never looks at that value.
 */
#include "MidiMessageParsed.h"

MidiMessageParsed::MidiMessageParsed (int controllerNumber, const juce::String& deviceName)
    : device (deviceName),
      message (juce::MidiMessage::controllerEvent (1, controllerNumber, 0)),
      encoder (true)
{
}

MidiMessageParsed::MidiMessageParsed (const juce::MidiMessage& m, juce::MidiInput* input)
    : device (input != nullptr ? input->getName() : juce::String()),
      message (m),
      value (valueOf (m))
{
    if (m.isController() && m.getControllerValue() < 4)
        value = 0.0f;
}

MidiMessageParsed::MidiMessageParsed (const juce::MidiMessage& m, const juce::String& deviceName)
    : device (deviceName), message (m), value (valueOf (m))
{
}

// The scale depends on the kind: controllers and programs give 0 to 127, notes and the wheel 0 to
// 1. JUCE counts a note-on with velocity 0 as a note-off, so it gives 0.
float MidiMessageParsed::valueOf (const juce::MidiMessage& m) noexcept
{
    if (m.isController())
        return (float) m.getControllerValue();
    if (m.isNoteOn())
        return m.getFloatVelocity();
    if (m.isProgramChange())
        return (float) m.getProgramChangeNumber();
    // The full 14-bit range maps onto 0..1 (16383 is the top position).
    if (m.isPitchWheel())
        return (float) m.getPitchWheelValue() / 16383.0f;
    return 0.0f;
}

void MidiMessageParsed::setValueFromIncomingMidi (const juce::MidiMessage& m)
{
    value = valueOf (m);

    if (m.isController() && m.getControllerValue() < 3)
        value = 0.0f;
}

juce::String MidiMessageParsed::getType() const
{
    if (message.isNoteOnOrOff())  return "NoteOn";
    if (message.isController())   return "Control";
    if (message.isProgramChange()) return "Program";
    if (message.isPitchWheel())   return "PitchWheel";
    return {};
}

bool MidiMessageParsed::isEqualTo (const juce::MidiMessage& m, bool compareAllBytes) const noexcept
{
    if (message.getRawDataSize() != m.getRawDataSize())
        return false;

    // Comes before the byte comparison because note-on and note-off have different status bytes.
    // Velocity is ignored here even with compareAllBytes.
    if (message.isNoteOnOrOff() && m.isNoteOnOrOff())
        if (message.getChannel() == m.getChannel() && message.getNoteNumber() == m.getNoteNumber())
            return true;

    // A pitch-wheel trigger stands for the wheel on its channel, whatever its position.
    if (message.isPitchWheel() && m.isPitchWheel() && ! compareAllBytes)
        return message.getChannel() == m.getChannel();

    // Status (with channel) and number come first, so controller 7 at 20 matches controller 7 at
    // 90 unless all bytes are compared.
    const auto n = compareAllBytes ? m.getRawDataSize() : std::min (2, m.getRawDataSize());
    const auto* a = message.getRawData();
    const auto* b = m.getRawData();

    for (int i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;

    return true;
}

// Not symmetric: only an empty device on this side matches any device.
bool MidiMessageParsed::isEqualTo (const MidiMessageParsed& other) const noexcept
{
    return isEqualTo (other.message, false) && (device.isEmpty() || device == other.device);
}

/*
 * Writes MIDI events straight onto the tail of a buffer's raw bytes while they come in frame
 * order, and leaves the others to addEvent. Between calls lastFrame remembers the frame of the
 * last event, so nothing else may add to the buffer while an appender is in use. addEvents runs a
 * range of one buffer through a single appender on another.
 */
#include "MidiAppender.h"

#include <cstring>
#include <limits>

namespace MidiAppenderDetail
{
    /** The bytes of the message starting at data that a MidiBuffer keeps, as addEvent counts
        them: a system-exclusive message up to its end marker, a meta event up to its stated
        length, any other as long as its status byte says; nothing for data without a status. */
    int eventLength (const juce::uint8* data, int maxBytes) noexcept
    {
        const auto status = (unsigned int) *data;

        if (status == 0xf0 || status == 0xf7)
        {
            // The end marker is counted: f0 7e f7 gives 3. Without a marker the message runs to
            // maxBytes.
            int i = 1;
            while (i < maxBytes)
                if (data[i++] == 0xf7)
                    break;

            return i;
        }

        if (status == 0xff)
        {
            if (maxBytes == 1)
                return 1;

            const auto length = juce::MidiMessage::readVariableLengthValue (data + 1, maxBytes - 1);
            return juce::jmin (maxBytes, length.value + 2 + length.bytesUsed);
        }

        if (status >= 0x80)
            return juce::jmin (maxBytes, juce::MidiMessage::getMessageLengthFromFirstByte ((juce::uint8) status));

        return 0;
    }
}

// For an empty target lastFrame is the lowest int, so a first event at any frame is appended
// directly.
MidiAppender::MidiAppender (juce::MidiBuffer& target) noexcept
    : buffer (target),
      lastFrame (target.isEmpty() ? std::numeric_limits<int>::min() : target.getLastEventTime())
{
}

bool MidiAppender::add (const juce::MidiMessage& message, int frame)
{
    return add (message.getRawData(), message.getRawDataSize(), frame);
}

bool MidiAppender::add (const void* data, int maxBytes, int frame)
{
    // Equal frames fall through to the append. An earlier event goes in before the last one, so
    // lastFrame stays right.
    if (frame < lastFrame)
        return buffer.addEvent (data, maxBytes, frame);

    if (maxBytes <= 0)
        return true;

    const auto numBytes = MidiAppenderDetail::eventLength (static_cast<const juce::uint8*> (data), maxBytes);
    if (numBytes <= 0)
        return true;

    // The size field has 16 bits, so anything above 65535 bytes is refused before the buffer is
    // touched.
    if (numBytes > std::numeric_limits<juce::uint16>::max())
        return false;

    const auto frameField = (juce::int32) frame;
    const auto sizeField = (juce::uint16) numBytes;
    auto& raw = buffer.data;
    const auto at = raw.size();

    raw.insertMultiple (at, 0, (int) (sizeof (frameField) + sizeof (sizeField)) + numBytes);
    // Taken after the insert, which may move the storage. A three-byte note took 4 + 2 + 3 = 9
    // bytes.
    auto* d = raw.begin() + at;
    juce::writeUnaligned<juce::int32> (d, frameField);
    juce::writeUnaligned<juce::uint16> (d + sizeof (frameField), sizeField);
    std::memcpy (d + sizeof (frameField) + sizeof (sizeField), data, (size_t) numBytes);

    lastFrame = frame;
    return true;
}

void MidiAppender::addEvents (juce::MidiBuffer& target, const juce::MidiBuffer& source, int startFrame, int numFrames, int frameDelta)
{
    MidiAppender appender (target);

    for (auto i = source.findNextSamplePosition (startFrame); i != source.cend(); ++i)
    {
        const auto event = *i;

        // Events are in frame order, so the first one past the range ends the copy: start 64 and
        // 32 frames take 64 to 95.
        if (numFrames >= 0 && event.samplePosition >= startFrame + numFrames)
            break;

        appender.add (event.data, event.numBytes, event.samplePosition + frameDelta);
    }
}

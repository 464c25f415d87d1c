#include "framework/MidiAppender.h"

#include <gtest/gtest.h>

namespace midiAppenderTest
{
namespace
{
    /** Bytes as a host or a file can hand them over: notes, controllers, bends, system
        exclusive messages (one with its end marker inside its data), meta events, one-byte
        messages and data bytes without a status byte. */
    std::vector<juce::uint8> randomMessage (juce::Random& random)
    {
        switch (random.nextInt (8))
        {
            case 0:  return { 0x90, (juce::uint8) random.nextInt (128), (juce::uint8) random.nextInt (128) };
            case 1:  return { 0xb3, (juce::uint8) random.nextInt (128), (juce::uint8) random.nextInt (128) };
            case 2:  return { 0xe0, (juce::uint8) random.nextInt (128), (juce::uint8) random.nextInt (128) };
            case 3:  return { 0xf0, 0x7e, 0x01, 0xf7, 0x05, 0xf7 };
            case 4:  return { 0xff, 0x01, 0x03, 'a', 'b', 'c', 'd' };
            case 5:  return { 0xf8 };
            case 6:  return { 0x40, 0x41 };
            default: return { 0xc2, (juce::uint8) random.nextInt (128), 0x99 };
        }
    }

    bool sameBytes (const juce::MidiBuffer& a, const juce::MidiBuffer& b)
    {
        return a.data.size() == b.data.size() && std::equal (a.data.begin(), a.data.end(), b.data.begin());
    }
}

TEST (MidiAppender, LeavesEveryBufferByteForByteAsJucesAddEventWould)
{
    juce::Random random (73);

    for (int round = 0; round < 200; ++round)
    {
        // Frames mostly in order, often equal, now and then earlier than the last (which
        // the appender leaves to addEvent).
        juce::MidiBuffer expected, actual;
        MidiAppender appender (actual);
        int frame = 0;

        for (int i = 0, n = random.nextInt (300); i < n; ++i)
        {
            const auto r = random.nextInt (10);
            frame = r < 5 ? frame : r < 9 ? frame + random.nextInt (50) : random.nextInt (frame + 1);
            const auto bytes = randomMessage (random);
            const auto maxBytes = random.nextInt (5) == 0 ? 1 + random.nextInt ((int) bytes.size()) : (int) bytes.size();

            EXPECT_EQ (appender.add (bytes.data(), maxBytes, frame), expected.addEvent (bytes.data(), maxBytes, frame));
        }

        ASSERT_TRUE (sameBytes (actual, expected)) << "round " << round;

        // Copying a stretch of it, moved, onto a buffer that already holds events.
        juce::MidiBuffer intoExpected, intoActual;
        const auto held = random.nextInt (40);
        for (auto* into : { &intoExpected, &intoActual })
            into->addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), held);

        const auto start = random.nextInt (frame + 2) - 1;
        const auto length = random.nextInt (4) == 0 ? -1 : random.nextInt (frame + 10);
        const auto delta = random.nextInt (60) - 30;
        intoExpected.addEvents (expected, start, length, delta);
        MidiAppender::addEvents (intoActual, expected, start, length, delta);

        ASSERT_TRUE (sameBytes (intoActual, intoExpected)) << "round " << round;
    }
}

} // namespace midiAppenderTest

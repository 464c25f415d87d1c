#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Adds events at the end of a juce::MidiBuffer in constant time each.

    JUCE's MidiBuffer::addEvent walks the buffer from its start to find the place of every event
    it adds, so copying a block's n events from one buffer into another (addEvents) takes n²/2
    steps: a host or a MIDI file can hand over tens of thousands of events in one block, all
    at one frame. An event no earlier than the last one in the buffer belongs at its end (after
    every event of an equal or earlier frame, where addEvent puts it), and is written there
    directly; any other goes through addEvent. The buffer ends up byte for byte as addEvent
    would have left it.

    The events are written into the buffer's raw data in JUCE's layout (a 32-bit frame, a
    16-bit size, the message's bytes), which the tests compare with addEvent's own. Allocates
    only where addEvent would: when the buffer's room runs out. Whichever thread owns the
    buffer; holds a reference to it while it lives. */
class MidiAppender
{
public:
    /** Appends to target after the events it holds (an empty buffer costs nothing to look at;
        otherwise its events are walked once, to find the last one's frame). */
    explicit MidiAppender (juce::MidiBuffer& target) noexcept;

    /** MidiBuffer::addEvent: the message's bytes at the frame. */
    bool add (const juce::MidiMessage& message, int frame);
    bool add (const void* data, int maxBytes, int frame);

    /** MidiBuffer::addEvents: the source's events from startFrame on, numFrames of them (all
        when negative), each moved by frameDelta. */
    static void addEvents (juce::MidiBuffer& target, const juce::MidiBuffer& source, int startFrame, int numFrames, int frameDelta);

private:
    juce::MidiBuffer& buffer;
    int lastFrame;
};

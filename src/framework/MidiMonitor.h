#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/** A ring of the last 20 MIDI messages the processors received, written from the audio
    thread and read by the MIDI monitor view. Entries are plain bytes in a fixed ring, so the
    writer never allocates or waits; a reader may rarely see an entry being overwritten, which
    for a monitor only means one stale line. System-exclusive messages are shown by their
    first three bytes. */
class MidiMonitor
{
public:
    static constexpr int size = 20;

    MidiMonitor();

    void add (const juce::MidiMessage&) noexcept;

    /** Oldest first. */
    juce::Array<juce::MidiMessage> getMessages() const;
    int getWritePosition() const noexcept { return writePos.load (std::memory_order_acquire); }

private:
    struct Entry
    {
        std::array<juce::uint8, 3> bytes {};
        int numBytes = 0;
        double time = 0.0;
    };

    std::array<Entry, size> ring;
    std::atomic<int> writePos { 0 };
};

/*
 * Keeps recent messages in a ring that one thread fills and another copies out. add fills the slot
 * at writePos, then advances it. getMessages starts at that slot, the next to be overwritten, and
 * goes round once.
 */
#include "MidiMonitor.h"

MidiMonitor::MidiMonitor()
{
    // Starts filled with note-ons (channel 1, note 1, velocity 1.0), as the monitor shows them.
    const auto initial = juce::MidiMessage::noteOn (1, 1, 1.0f);
    for (auto& e : ring)
    {
        e.numBytes = initial.getRawDataSize();
        std::copy (initial.getRawData(), initial.getRawData() + e.numBytes, e.bytes.begin());
    }
}

void MidiMonitor::add (const juce::MidiMessage& m) noexcept
{
    const auto pos = writePos.load (std::memory_order_relaxed);
    auto& e = ring[(size_t) pos];
    e.numBytes = std::min (3, m.getRawDataSize());
    std::copy (m.getRawData(), m.getRawData() + e.numBytes, e.bytes.begin());
    e.time = m.getTimeStamp();
    // Stored last, so a reader that sees the new position also sees the entry written before it.
    writePos.store ((pos + 1) % size, std::memory_order_release);
}

juce::Array<juce::MidiMessage> MidiMonitor::getMessages() const
{
    juce::Array<juce::MidiMessage> out;
    // With writePos at 5, slots 5 to 19 are read first, then 0 to 4.
    const auto start = getWritePosition();

    for (int i = 0; i < size; ++i)
    {
        const auto& e = ring[(size_t) ((start + i) % size)];
        if (e.numBytes > 0)
            out.add (juce::MidiMessage (e.bytes.data(), e.numBytes, e.time));
    }

    return out;
}

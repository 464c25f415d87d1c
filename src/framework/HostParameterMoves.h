#pragma once

#include <cstdint>

/** The parameters a host has set (through juce::AudioProcessorParameter::setValue), so that a
    processor can tell whether its values are still the ones it was built with before it loads
    its default preset over them.

    A fixed table without locks or allocation: marking happens on whatever thread the host sets
    a value from, the audio thread included. A full table marks nothing more, which only lets
    a default preset load as it did before. */
namespace HostParameterMoves
{
    void mark (const void* parameter) noexcept;
    void forget (const void* parameter) noexcept;
    bool isMarked (const void* parameter) noexcept;

    /** A process-wide clock of host moves: each move takes the next reading, so a processor
        that notes the reading when it accepts a state knows which moves came after. */
    std::uint64_t nextReading() noexcept;
    std::uint64_t currentReading() noexcept;
}

#pragma once

#include <juce_core/juce_core.h>

namespace lumenara::test
{
    /** The CRC-32 that guards a zip entry and a PNG chunk (the reflected polynomial 0xedb88320),
        for fixtures written byte by byte. */
    inline juce::uint32 crc32 (const void* data, size_t size) noexcept
    {
        const auto* bytes = static_cast<const juce::uint8*> (data);
        juce::uint32 crc = 0xffffffffu;

        for (size_t i = 0; i < size; ++i)
        {
            crc ^= bytes[i];
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }

        return ~crc;
    }
}

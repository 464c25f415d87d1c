#pragma once

#include <juce_core/juce_core.h>

/** Bytes from a file or a state turned into text without trusting them to be valid UTF-8.

    JUCE's own conversions assume valid UTF-8: a lead byte without its continuation bytes
    makes them step past the end of the buffer. Here every byte is looked at once: valid
    UTF-8 sequences stay as they are, and any byte that does not start one (a file written in
    Latin-1 or Windows-1252, or plain damage) is taken as the Latin-1 character of that value,
    so that nothing is lost and the result is always a valid string. A UTF-8 byte-order mark
    at the start is dropped, and NUL bytes, which no text holds, become blanks so that the
    text does not end early. Bytes that start with a UTF-16 byte-order mark (either order)
    are UTF-16: a surrogate without its partner, or a last byte without its unit's other,
    becomes U+FFFD. Any thread. */
struct TextDecoding
{
    static juce::String decode (const void* data, size_t numBytes);

    /** Whether the bytes are valid UTF-8 throughout (NUL bytes included), so that JUCE's own
        conversions can be handed them as they are. */
    static bool isValidUtf8 (const void* data, size_t numBytes) noexcept;
};

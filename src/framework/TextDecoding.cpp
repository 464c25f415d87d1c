#include "TextDecoding.h"

#include <string>

namespace
{
    /** The length of the valid UTF-8 sequence starting at p (the shortest encoding of a
        code point up to U+10FFFF that is not a surrogate), or 0 when none starts there. */
    size_t validSequenceLength (const juce::uint8* p, size_t left) noexcept
    {
        const auto lead = p[0];

        if (lead < 0x80)
            return 1;

        size_t length = 0;
        juce::uint8 low = 0x80, high = 0xbf;   // the range of the first continuation byte

        if (lead >= 0xc2 && lead <= 0xdf)      { length = 2; }
        else if (lead == 0xe0)                 { length = 3; low = 0xa0; }   // no overlong forms
        else if (lead == 0xed)                 { length = 3; high = 0x9f; }  // no surrogates
        else if (lead >= 0xe1 && lead <= 0xef) { length = 3; }
        else if (lead == 0xf0)                 { length = 4; low = 0x90; }   // no overlong forms
        else if (lead >= 0xf1 && lead <= 0xf3) { length = 4; }
        else if (lead == 0xf4)                 { length = 4; high = 0x8f; }  // nothing past U+10FFFF
        else                                   { return 0; }

        if (length > left || p[1] < low || p[1] > high)
            return 0;

        for (size_t i = 2; i < length; ++i)
            if ((p[i] & 0xc0) != 0x80)
                return 0;

        return length;
    }
}

bool TextDecoding::isValidUtf8 (const void* data, size_t numBytes) noexcept
{
    auto* p = static_cast<const juce::uint8*> (data);

    for (auto left = data != nullptr ? numBytes : 0; left > 0;)
    {
        const auto length = validSequenceLength (p, left);

        if (length == 0)
            return false;

        p += length;
        left -= length;
    }

    return true;
}

juce::String TextDecoding::decode (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    auto* p = static_cast<const juce::uint8*> (data);
    auto left = numBytes;

    if (left >= 3 && p[0] == 0xef && p[1] == 0xbb && p[2] == 0xbf)
    {
        p += 3;
        left -= 3;
    }

    std::string utf8;
    utf8.reserve (left + left / 8);

    while (left > 0)
    {
        if (const auto length = validSequenceLength (p, left); length > 0)
        {
            utf8.push_back (p[0] == 0 ? ' ' : (char) p[0]);
            utf8.append (reinterpret_cast<const char*> (p + 1), length - 1);
            p += length;
            left -= length;
        }
        else
        {
            // The Latin-1 character of the byte's value, in UTF-8 (every such byte is 0x80 or more).
            utf8.push_back ((char) (0xc0 | (p[0] >> 6)));
            utf8.push_back ((char) (0x80 | (p[0] & 0x3f)));
            ++p;
            --left;
        }
    }

    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}

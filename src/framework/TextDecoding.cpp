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

    /** A code point in UTF-8; NUL, which no text holds, as a blank, as decode takes it. */
    void appendUtf8 (std::string& utf8, juce::uint32 c)
    {
        if (c == 0)
        {
            utf8.push_back (' ');
        }
        else if (c < 0x80)
        {
            utf8.push_back ((char) c);
        }
        else if (c < 0x800)
        {
            utf8.push_back ((char) (0xc0 | (c >> 6)));
            utf8.push_back ((char) (0x80 | (c & 0x3f)));
        }
        else if (c < 0x10000)
        {
            utf8.push_back ((char) (0xe0 | (c >> 12)));
            utf8.push_back ((char) (0x80 | ((c >> 6) & 0x3f)));
            utf8.push_back ((char) (0x80 | (c & 0x3f)));
        }
        else
        {
            utf8.push_back ((char) (0xf0 | (c >> 18)));
            utf8.push_back ((char) (0x80 | ((c >> 12) & 0x3f)));
            utf8.push_back ((char) (0x80 | ((c >> 6) & 0x3f)));
            utf8.push_back ((char) (0x80 | (c & 0x3f)));
        }
    }

    /** UTF-16 units (after their byte-order mark) in UTF-8. A pair of surrogates is the one
        character it encodes; a surrogate without its partner, and a last byte without the
        other byte of its unit, become U+FFFD: like the Latin-1 reading of stray UTF-8 bytes,
        the text is kept rather than refused, and what was damaged shows. */
    std::string utf16ToUtf8 (const juce::uint8* p, size_t numBytes, bool bigEndian)
    {
        constexpr juce::uint32 replacement = 0xfffd;
        const auto unitAt = [p, bigEndian] (size_t i) noexcept -> juce::uint32
        {
            return bigEndian ? (juce::uint32) ((p[i] << 8) | p[i + 1]) : (juce::uint32) (p[i] | (p[i + 1] << 8));
        };
        const auto isHigh = [] (juce::uint32 u) noexcept { return u >= 0xd800 && u <= 0xdbff; };
        const auto isLow  = [] (juce::uint32 u) noexcept { return u >= 0xdc00 && u <= 0xdfff; };

        std::string utf8;
        utf8.reserve (numBytes + numBytes / 2);

        size_t i = 0;
        for (; i + 1 < numBytes; i += 2)
        {
            const auto unit = unitAt (i);

            if (isHigh (unit) && i + 3 < numBytes && isLow (unitAt (i + 2)))
            {
                appendUtf8 (utf8, 0x10000 + ((unit - 0xd800) << 10) + (unitAt (i + 2) - 0xdc00));
                i += 2;
            }
            else
            {
                appendUtf8 (utf8, isHigh (unit) || isLow (unit) ? replacement : unit);
            }
        }

        if (i < numBytes)
            appendUtf8 (utf8, replacement);

        return utf8;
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

    // UTF-16 with its byte-order mark, as some editors save text they call "Unicode".
    if (left >= 2 && ((p[0] == 0xff && p[1] == 0xfe) || (p[0] == 0xfe && p[1] == 0xff)))
    {
        const auto utf8 = utf16ToUtf8 (p + 2, left - 2, p[0] == 0xfe);
        return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
    }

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

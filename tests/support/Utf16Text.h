#pragma once

// Text as editors save what they call "Unicode": UTF-16 in either byte order behind its
// byte-order mark, with a pair of surrogates for each character beyond U+FFFF.

#include <juce_core/juce_core.h>

#include <string>

namespace lumenara::test
{
    /** The units of each character of the text, behind the mark, in the order asked. */
    inline std::string utf16WithMark (const juce::String& text, bool bigEndian)
    {
        std::string bytes;
        const auto put = [&] (juce::uint32 unit)
        {
            const auto high = (char) (unit >> 8), low = (char) (unit & 0xff);
            bytes += bigEndian ? high : low;
            bytes += bigEndian ? low : high;
        };

        put (0xfeff);
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = (juce::uint32) *p;

            if (c < 0x10000)
            {
                put (c);
            }
            else
            {
                put (0xd800 + ((c - 0x10000) >> 10));
                put (0xdc00 + ((c - 0x10000) & 0x3ff));
            }
        }

        return bytes;
    }
}

#include "JsonTextRewrite.h"

#include "JsonNumberText.h"

#include "framework/TextDecoding.h"

#include <cstring>
#include <string>

namespace
{
    /** The value of the four hex digits of a "\u" escape whose "u" is at i, or -1. */
    int escapedUnit (const char* text, size_t i, size_t length) noexcept
    {
        if (i + 5 > length || text[i] != 'u')
            return -1;

        int unit = 0;
        for (size_t d = i + 1; d < i + 5; ++d)
        {
            const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) text[d]);
            if (digit < 0)
                return -1;

            unit = unit * 16 + digit;
        }

        return unit;
    }

    bool isHighSurrogate (int unit) noexcept  { return unit >= 0xd800 && unit <= 0xdbff; }
    bool isLowSurrogate (int unit) noexcept   { return unit >= 0xdc00 && unit <= 0xdfff; }

    /** The bytes of the text, copied into a new one only from the first change on. */
    class Rewriter
    {
    public:
        explicit Rewriter (const char* bytes) noexcept : text (bytes) {}

        /** Puts the replacement in place of [from, to). */
        void replace (size_t from, size_t to, const std::string& replacement)
        {
            out.append (text + copied, from - copied);
            out += replacement;
            copied = to;
            changed = true;
        }

        juce::String finish (const juce::String& original, size_t length)
        {
            if (! changed)
                return original;

            out.append (text + copied, length - copied);
            return juce::String::fromUTF8 (out.data(), (int) out.size());
        }

    private:
        const char* const text;
        std::string out;
        size_t copied = 0;
        bool changed = false;
    };

    /** The character of a code point, in UTF-8. */
    std::string utf8Of (juce::juce_wchar c)
    {
        char bytes[8] = {};
        juce::CharPointer_UTF8 (bytes).write (c);
        return bytes;
    }

    /** The number with one digit before its point and the exponent that keeps its value:
        what the parser reads as a double without adding its digits up first. */
    std::string asFractionWithExponent (const JsonNumberText& number)
    {
        const auto whole = number.significantWhole();
        std::string written;
        written += (char) whole[0];
        written += '.';
        written += whole.substring (1).toStdString();
        written.append (number.text + number.fractionStart, number.fractionEnd - number.fractionStart);
        written += 'e';
        written += std::to_string (number.exponent() + whole.length() - 1);
        return written;
    }
}

juce::String JsonTextRewrite::forJuceParser (const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    const auto length = std::strlen (bytes);

    // What is inserted is valid UTF-8, so the result is whenever what is kept is.
    if (! TextDecoding::isValidUtf8 (bytes, length))
        return text;

    Rewriter rewriter (bytes);
    char quote = 0;   // of the string the walk is in, as the parser takes strings in either

    // Every character the parser gives a meaning to is ASCII, so the walk goes byte by byte.
    for (size_t i = 0; i < length; ++i)
    {
        const auto c = bytes[i];

        if (quote != 0)
        {
            if (c == quote)
            {
                quote = 0;
            }
            else if (c == '\\' && i + 1 < length)
            {
                const auto unit = escapedUnit (bytes, i + 1, length);

                if (isHighSurrogate (unit) && i + 7 < length && bytes[i + 6] == '\\'
                     && isLowSurrogate (escapedUnit (bytes, i + 7, length)))
                {
                    const auto low = escapedUnit (bytes, i + 7, length);
                    rewriter.replace (i, i + 12, utf8Of ((juce::juce_wchar) (0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00))));
                    i += 11;
                }
                else if (isHighSurrogate (unit) || isLowSurrogate (unit))
                {
                    rewriter.replace (i, i + 6, utf8Of (0xfffd));
                    i += 5;
                }
                else
                {
                    ++i;   // the escaped character, which ends no string
                }
            }
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (JsonNumberText::isDigit (c))
        {
            // A sign before it is kept as it is; the parser reads it apart from the digits.
            const auto number = JsonNumberText::read (bytes, i, length);

            // One whose exponent has no digits is left for the parser to refuse.
            const auto exponentWhole = ! number.hasExponent || number.exponentEnd > number.exponentStart;

            if (! number.wholeFitsInt64() && number.exponentFitsInt() && exponentWhole)
                rewriter.replace (i, number.end(), asFractionWithExponent (number));

            i = number.end() - 1;
        }
    }

    return rewriter.finish (text, length);
}

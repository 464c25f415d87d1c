#include "JsonTextCheck.h"

#include "JsonNumberText.h"

#include "framework/TextDecoding.h"

#include <array>
#include <cstring>

namespace
{
    /** The white space JUCE's parser skips whatever the locale (it may skip more). */
    bool isAsciiBlank (char c) noexcept       { return c == ' ' || (c >= '\t' && c <= '\r'); }

    /** Reads the number whose first digit is at i, as JUCE's parser reads it: the digits
        before a point or an exponent add up in a 64-bit integer, an exponent in an int.
        Sets i past it; returns what is wrong with it, or nothing. */
    juce::String checkNumber (const char* text, size_t& i, size_t length)
    {
        const auto number = JsonNumberText::read (text, i, length);
        const auto start = i;
        i = number.end();

        const auto shown = [&] { return juce::String (text + start, juce::jmin ((size_t) 40, i - start)); };

        if (! number.wholeFitsInt64())
            return "holds a number too large to read (" + shown() + ")";

        if (! number.exponentFitsInt())
            return "holds a number whose exponent is too large to read (" + shown() + ")";

        return {};
    }

    juce::String tooManyToSearch()
    {
        return "holds more values and members in its arrays and objects together than can be read in reasonable time";
    }
}

juce::String JsonTextCheck::whyRefused (const juce::String& text)
{
    // The bytes as they are: JUCE's own length and character walks assume valid UTF-8.
    const auto* bytes = text.toRawUTF8();
    const auto length = std::strlen (bytes);

    if (! TextDecoding::isValidUtf8 (bytes, length))
        return "is not UTF-8 text";

    // Every character the parser gives a meaning to is ASCII, so the walk goes byte by byte:
    // the bytes of a longer character are never taken for one of them.
    std::array<bool, maxNesting + 1> isArray {};
    std::array<int, maxNesting + 1> entries {};   // of each open array or object, by its depth
    int depth = 0;
    juce::int64 searchSteps = 0;
    bool atArrayValue = false;   // the next value read is an element of the innermost array
    char quote = 0;
    bool escaped = false;

    for (size_t i = 0; i < length; ++i)
    {
        const auto c = bytes[i];

        if (quote != 0)
        {
            if (escaped)            escaped = false;
            else if (c == '\\')     escaped = true;
            else if (c == quote)    quote = 0;
            continue;
        }

        if (isAsciiBlank (c))
            continue;

        const auto startsContainer = c == '{' || c == '[';

        if (atArrayValue && ! startsContainer && c != ']' && c != ',')
        {
            if (++entries[(size_t) depth] > maxArrayValues)
                return "holds an array of more than " + juce::String (maxArrayValues) + " values";

            if ((searchSteps += entries[(size_t) depth]) > maxSearchSteps)
                return tooManyToSearch();
        }

        atArrayValue = false;

        if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (startsContainer)
        {
            if (++depth > maxNesting)
                return "nests deeper than " + juce::String (maxNesting) + " levels";

            isArray[(size_t) depth] = c == '[';
            entries[(size_t) depth] = 0;
            atArrayValue = c == '[';
        }
        else if (c == ':')
        {
            // The parser adds no member to an object without the colon after its name.
            if (depth > 0 && ! isArray[(size_t) depth])
            {
                if (++entries[(size_t) depth] > maxObjectMembers)
                    return "holds an object of more than " + juce::String (maxObjectMembers) + " members";

                if ((searchSteps += entries[(size_t) depth]) > maxSearchSteps)
                    return tooManyToSearch();
            }
        }
        else if (c == '}' || c == ']')
        {
            depth = juce::jmax (0, depth - 1);
        }
        else if (c == ',')
        {
            atArrayValue = isArray[(size_t) depth];
        }
        else if (c == '-' || JsonNumberText::isDigit (c))
        {
            if (c == '-')
            {
                // The parser skips white space after the sign and takes what follows for a digit.
                do { ++i; } while (i < length && isAsciiBlank (bytes[i]));

                if (i == length || ! JsonNumberText::isDigit (bytes[i]))
                    return "holds a minus sign that begins no number";
            }

            if (auto why = checkNumber (bytes, i, length); why.isNotEmpty())
                return why;

            --i;   // the loop steps past the number's last character
        }
    }

    return {};
}

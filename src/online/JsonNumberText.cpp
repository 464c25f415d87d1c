/*
 * Splits a JSON number into runs of digits, held as offsets into the caller's text, and judges its
 * size from those digits without converting the whole part. The text is not copied, so it must
 * outlive the result. Callers ask exponentFitsInt() before exponent(), which adds digits up
 * without an overflow test.
 */
#include "JsonNumberText.h"

namespace
{
    /** Where a run of digits starting at i ends. */
    size_t endOfDigits (const char* text, size_t i, size_t length) noexcept
    {
        while (i < length && JsonNumberText::isDigit (text[i]))
            ++i;

        return i;
    }

    /** The first digit of [start, end) that is not a leading zero. */
    size_t skipZeros (const char* text, size_t start, size_t end) noexcept
    {
        while (start < end && text[start] == '0')
            ++start;

        return start;
    }
}

JsonNumberText JsonNumberText::read (const char* text, size_t start, size_t length) noexcept
{
    JsonNumberText number;
    number.text = text;
    number.wholeStart = start;
    number.wholeEnd = endOfDigits (text, start, length);

    auto i = number.wholeEnd;

    if (i < length && text[i] == '.')
    {
        number.hasFraction = true;
        number.fractionStart = i + 1;
        // Moving i as well lets the exponent be looked for after the fraction: "12.5e-3" gives
        // whole [0, 2), fraction [3, 4) and exponent [6, 7).
        number.fractionEnd = i = endOfDigits (text, i + 1, length);
    }

    if (i < length && (text[i] == 'e' || text[i] == 'E'))
    {
        number.hasExponent = true;
        ++i;

        if (i < length && (text[i] == '+' || text[i] == '-'))
            number.negativeExponent = text[i++] == '-';

        number.exponentStart = i;
        number.exponentEnd = endOfDigits (text, i, length);
    }

    return number;
}

size_t JsonNumberText::end() const noexcept
{
    return hasExponent ? exponentEnd : hasFraction ? fractionEnd : wholeEnd;
}

juce::String JsonNumberText::significantWhole() const
{
    const auto first = skipZeros (text, wholeStart, wholeEnd);
    // For "000" first equals wholeEnd, so the result is empty.
    return juce::String (text + first, wholeEnd - first);
}

bool JsonNumberText::wholeFitsInt64() const
{
    const auto whole = significantWhole();
    static const juce::String largest ("9223372036854775807");

    // Without leading zeros a shorter number is smaller, and at equal length text order is numeric
    // order: 9223372036854775808 also has 19 digits, compares greater and does not fit.
    return whole.length() < largest.length() || (whole.length() == largest.length() && whole <= largest);
}

bool JsonNumberText::exponentFitsInt() const noexcept
{
    // Nine digits reach at most 999999999, within an int; ten are refused even where they would
    // fit, as 1000000000 would.
    return exponentEnd - skipZeros (text, exponentStart, exponentEnd) <= 9;
}

juce::int64 JsonNumberText::exponent() const noexcept
{
    juce::int64 value = 0;
    for (auto i = skipZeros (text, exponentStart, exponentEnd); i < exponentEnd; ++i)
        value = value * 10 + (text[i] - '0');

    return negativeExponent ? -value : value;
}

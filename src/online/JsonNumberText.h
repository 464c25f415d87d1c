#pragma once

#include <juce_core/juce_core.h>

/** Where the parts of a number lie in a JSON text, read as JUCE's parser reads them: digits,
    then a point and digits, then "e" or "E", a sign and digits, each part but the first
    optional (and any of them possibly without digits, which the parser refuses later). The
    sign before a number is not part of it. Any thread. */
struct JsonNumberText
{
    /** Whether the character is one of the digits a number is made of (ASCII only). */
    static bool isDigit (char c) noexcept       { return c >= '0' && c <= '9'; }

    /** Reads the number whose first digit is at start, in the length bytes of text. */
    static JsonNumberText read (const char* text, size_t start, size_t length) noexcept;

    /** One past the number's last character. */
    size_t end() const noexcept;

    /** Whether the digits before the point fit the parser's 64-bit integer, in which it adds
        them up whatever the sign. */
    bool wholeFitsInt64() const;

    /** Whether the exponent's digits fit the parser's int (nine significant digits or fewer). */
    bool exponentFitsInt() const noexcept;

    /** The value of the exponent (0 when there is none), when exponentFitsInt(). */
    juce::int64 exponent() const noexcept;

    /** The digits before the point without their leading zeros, which add nothing to a value. */
    juce::String significantWhole() const;

    const char* text = nullptr;
    size_t wholeStart = 0, wholeEnd = 0;
    bool hasFraction = false;
    size_t fractionStart = 0, fractionEnd = 0;   // the digits after the point
    bool hasExponent = false, negativeExponent = false;
    size_t exponentStart = 0, exponentEnd = 0;   // the digits after the "e" and its sign
};

#pragma once

#include <juce_core/juce_core.h>

/** A JSON text rewritten, before JUCE's parser reads it, where that parser would read it
    otherwise than JSON means it:
    - a pair of "\u" escapes of one character beyond U+FFFF (as Python's json module and most
      servers write one) becomes that character: the parser takes each escape alone and would
      make two lone surrogates of it. An escape of a surrogate without its partner becomes
      U+FFFD;
    - an integer beyond what a 64-bit integer holds (its sign aside: the parser adds up the
      digits before applying the sign, so -9223372036854775808 is one) is written with a
      fraction and an exponent of the same value, so that the parser reads it as a double, as
      it reads any number with a fraction, rather than overflowing on its digits. Its fraction
      and exponent, if any, are kept; one whose exponent has more than nine digits is left
      alone, for JsonTextCheck to refuse.
    Nothing else changes: a text that needs none of this, or that is not valid UTF-8 (which
    JsonTextCheck refuses), comes back as it is. Any thread. */
struct JsonTextRewrite
{
    static juce::String forJuceParser (const juce::String& text);
};

/*
 * Turns a key text into a note number by adding two separate readings: an octave base from the end
 * of the text and a semitone offset from its start. What stands between the two is not checked.
 * getKeyNumber picks this route when a letter A to G occurs anywhere in the text, and otherwise
 * reads an integer.
 */
#include "SfzKeyNames.h"

namespace SfzKeyNames
{

namespace
{
    bool holdsNoteLetter (const juce::String& text)
    {
        return text.containsAnyOf ("ABCDEFGabcdefg");
    }

    int octaveBase (const juce::String& text)
    {
        // "-1" before the plain digit, so that C-1 is 0 and not C1's 24.
        if (text.endsWith ("-1"))
            return 0;

        const auto last = text.getLastCharacter();

        // The octave counts one up because C-1 is 0: "Db4" gives 12 * (4 + 1) = 60 here, plus 1
        // from its name, so 61.
        if (last >= '0' && last <= '9')
            return 12 * (static_cast<int> (last - '0') + 1);

        return 0;
    }

    int semitonesOfName (const juce::String& text)
    {
        struct Name { const char* text; int semitones; };

        // Two-character names first, so "C#" is not read as "C".
        static constexpr Name names[] = {
            { "C#", 1 }, { "Db", 1 }, { "D#", 3 }, { "Eb", 3 }, { "F#", 6 }, { "Gb", 6 },
            { "G#", 8 }, { "Ab", 8 }, { "A#", 10 }, { "Bb", 10 },
            { "C", 0 }, { "D", 2 }, { "E", 4 }, { "F", 5 }, { "G", 7 }, { "A", 9 }, { "B", 11 }
        };

        for (const auto& name : names)
            if (text.startsWithIgnoreCase (name.text))
                return name.semitones;

        return 0;
    }
}

int getNoteNumberFromString (const juce::String& text)
{
    if (! holdsNoteLetter (text))
        return 0;

    return octaveBase (text) + semitonesOfName (text);
}

int getKeyNumber (const juce::String& keyText)
{
    const auto text = keyText.toUpperCase();

    if (holdsNoteLetter (text))
        return getNoteNumberFromString (text);

    return text.getIntValue();
}

} // namespace SfzKeyNames

#pragma once

#include <juce_core/juce_core.h>

/** Key texts as SFZ files write them: note names ("C4", "c#4", "Db4", "C-1") or plain
    MIDI note numbers ("60"). C4 is 60, so C-1 is 0 and G9 is 127. */
namespace SfzKeyNames
{
    /** Reads a note name: the octave from the end of the text ("-1" or one digit), the
        letter and accidental from its start, case ignored. A text without any of the
        letters A to G gives 0; a name that starts with no note letter gives the octave
        base alone. The result is not limited to 0..127 (B9 gives 131). */
    int getNoteNumberFromString (const juce::String& text);

    /** A key opcode's value: a text holding any of the letters A to G is a note name,
        anything else is read as an integer (leading digits; none give 0). */
    int getKeyNumber (const juce::String& keyText);
}

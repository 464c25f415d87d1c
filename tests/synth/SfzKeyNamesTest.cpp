#include "synth/SfzKeyNames.h"

#include <gtest/gtest.h>

namespace sfzKeyNamesTest
{
TEST (SfzKeyNames, KeyTextsGiveMidiNotes)
{
    const struct { const char* text; int note; } cases[] = {
        { "C4", 60 }, { "c4", 60 }, { "C#4", 61 }, { "Db4", 61 }, { "db4", 61 }, { "Bb3", 58 },
        { "G9", 127 }, { "C-1", 0 }, { "C#-1", 1 }, { "C1", 24 }, { "C0", 12 }, { "B9", 131 },
        { "C", 0 }, { "60", 60 }, { "-5", -5 }, { "", 0 }, { "x", 0 }, { "E4", 64 }, { "a#2", 46 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SfzKeyNames::getKeyNumber (c.text), c.note) << c.text;
}

TEST (SfzKeyNames, NoteNameWithoutLetterAtStartGivesOctaveBase)
{
    // "1C4" holds a note letter but does not start with one: only its octave counts.
    EXPECT_EQ (SfzKeyNames::getNoteNumberFromString ("1C4"), 60);
    EXPECT_EQ (SfzKeyNames::getNoteNumberFromString ("H4"), 0);
}

} // namespace sfzKeyNamesTest

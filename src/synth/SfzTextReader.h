#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Turns the text of an SFZ file into a flat value tree of type "SFZ".

    Pairs written before the first header become properties of the root; every header adds
    one child (its type is the header name as written, case kept) that takes the pairs up to
    the next header, each value as text. Headers never nest: the meaning of control, global,
    group and region is left to the reader of the tree.

    The syntax is the one SFZ files are written in:
    - lines end at LF, CR LF or a lone CR;
    - "//" starts a comment anywhere in a line, inside a value too;
    - a header may stand anywhere in a line, indented, after pairs, or several on one line,
      as other tools write them: a "<" that begins the line, follows a blank or directly
      follows another header, with a name of no blanks closed by ">". In the first column the
      name is whatever stands up to the first ">", as it always was;
    - a value runs to the next header or to the last blank before the next "=", whichever
      comes first, so values may hold blanks (sample file names often do) and names may not;
    - a pair whose name or value comes out empty sets nothing, and reading goes on with the
      rest of the line. */
class SfzTextReader
{
public:
    /** Reading takes time in proportion to the text, whatever its lines hold. */
    static juce::ValueTree parse (const juce::String& text);

    /** The most opcodes one header keeps; later new names on it are dropped (the opcodes of
        SFZ number in the hundreds). */
    static constexpr int maxOpcodesPerHeader = 1024;

    /** The most distinct names (of headers and opcodes) one text brings; later new ones are
        dropped, a header with its pairs. */
    static constexpr int maxDistinctNames = 8192;
};

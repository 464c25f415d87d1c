#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** How the stored name of a zip entry becomes text.

    The zip format gives an entry's name in UTF-8 when the entry's general purpose bit 11 says
    so, and in the old DOS code page (IBM 437) otherwise. A marked name that is not UTF-8 is
    damage and is refused. An unmarked one is taken as UTF-8 when it is valid UTF-8 (Info-ZIP on
    Linux and macOS's tools store their UTF-8 names unmarked, and IBM 437 names are almost never
    valid UTF-8 by chance), else as IBM 437, as Windows' built-in zip and older tools wrote it.
    JUCE's strings trust their bytes to be UTF-8 (a lead byte without the bytes that should
    follow it sends its string functions past the end of their buffers), so no stored name
    becomes a juce::String but through decode(). Any thread. */
struct ZipEntryNames
{
    /** The name as text, or a failure saying why: a name marked UTF-8 that is not, or one that
        holds a zero byte (where the string would end, hiding the rest of the name). */
    static juce::Result decode (const std::string& stored, bool markedUtf8, juce::String& name);

    /** The bytes as plain ASCII that can go into any message: printable characters as they are,
        any other byte, a quote and a backslash as \xNN. */
    static juce::String escaped (const std::string& bytes);
};

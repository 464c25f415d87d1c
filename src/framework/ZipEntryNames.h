#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** How the stored name of a zip entry becomes text, and the text a path.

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

    /** Where an entry's name puts it, read as unzip and Python's zipfile read names: '\\'
        separates folders as '/' does (PowerShell 5's Compress-Archive writes it), and a "."
        part is no part of the path (bsdtar, and so Windows' own tar, writes "./" before every
        name and the entry "./" for the folder it archived). Nothing else is taken out: an
        empty part, ".." and a leading separator or drive stay, for the reader to refuse. */
    struct Path
    {
        juce::StringArray parts;        // the folders and the name, in order
        bool isFolder = false;          // the name ends with a separator
        bool isAbsolute = false;        // it starts with a separator or a drive ("C:")

        /** The parts with '/' between them: one that started with a separator starts with one. */
        juce::String toString() const   { return parts.joinIntoString ("/"); }

        /** The entry for the folder unpacked into ("./"), which has nothing to write. */
        bool isTopFolder() const noexcept   { return isFolder && parts.isEmpty(); }

        /** Whether the entry is one the macOS Finder's "Compress" adds beside the files:
            anything under "__MACOSX/" (each file's metadata as an AppleDouble "._NAME" file)
            and the Finder's ".DS_Store" files at any depth. None belongs in the user's
            folders; other names starting with a dot are files like any other. */
        bool isFinderLeftover() const;
    };

    static Path pathOf (const juce::String& name);

    /** What a reader that skipped that many of the Finder's entries logs of them, as
        "skipped what the macOS Finder adds to its archives (...)". */
    static juce::String skippedFinderLeftovers (size_t count);
};

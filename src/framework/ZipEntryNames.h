#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/** The names of a zip archive's entries as the archive stores them, read before juce::ZipFile
    makes strings of them.

    juce::ZipFile turns every stored name into a juce::String as it opens an archive, and JUCE's
    strings trust their bytes to be UTF-8: a name that is not (a lead byte without the bytes that
    should follow it) sends JUCE's string functions past the end of their buffers, in ZipFile
    itself and in every check that then looks at the name. An archive from outside therefore
    goes through check() first. The names are found exactly where juce::ZipFile finds them (the
    same end record, searched for in the same way, and the same walk of the directory), so that
    each name checked is one JUCE would read, in JUCE's order. Any thread. */
struct ZipEntryNames
{
    /** The stored names, one per entry juce::ZipFile would list, in its order; none when the
        file cannot be read or JUCE would find no directory in it. */
    static std::vector<std::string> read (const juce::File& zip);

    /** Fails when an entry's name is not valid UTF-8, naming the first such entry by its
        position (from 1) and its bytes as escaped() shows them. */
    static juce::Result check (const juce::File& zip);

    /** The bytes as plain ASCII that can go into any message: printable characters as they are,
        any other byte, a quote and a backslash as \xNN. */
    static juce::String escaped (const std::string& bytes);
};

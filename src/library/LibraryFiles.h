#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The files of the library in the user's Library folder: one binary value tree per list
    ("Samples", "Tracks", "Presets", "Packs") and the "Settings" tree, no extensions.

    Files are written whole into a temporary file and renamed over the old one, so a crash
    or a full disk never leaves a list half written. A file that exists but cannot be read as
    one whole tree is not deleted: it is kept aside under its name with ".unreadable" added
    (replacing an earlier one), and the list starts empty. Only regular files up to a size
    limit are read. Any thread; nothing here is shared. */
namespace LibraryFiles
{
    /** The four lists in the order they are read and written. */
    const juce::StringArray& getListNames();

    juce::File getFolder();
    juce::File getFile (const juce::String& name);

    /** A list file of the library is never larger than this. */
    constexpr juce::int64 maxListBytes = (juce::int64) 512 * 1024 * 1024;
    constexpr juce::int64 maxSettingsBytes = 4 * 1024 * 1024;

    struct ReadResult
    {
        juce::ValueTree tree;   ///< invalid when there is nothing to load
        bool settled = false;   ///< the file was read, absent, empty or kept aside: the list may be written back
    };

    /** Reads one tree. A missing or empty file gives no tree and counts as settled; a file
        that is no whole tree is kept aside (settled when that worked); a folder or another
        thing that is no regular file is left where it is and not settled. */
    ReadResult read (const juce::File& file, juce::int64 maxBytes);

    /** Writes one tree atomically; the error names the file. */
    juce::Result write (const juce::File& file, const juce::ValueTree& tree);

    /** Renames an unreadable file to its ".unreadable" sibling. */
    bool keepAside (const juce::File& file);
}

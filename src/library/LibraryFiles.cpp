/*
 * Loads and saves the library's trees, and decides after each load whether the file may later be
 * overwritten. That decision travels in the settled flag, which the library manager checks before
 * it writes a list or the settings back. Unreadable content is renamed out of the way first, so a
 * later save cannot destroy it.
 */
#include "LibraryFiles.h"

#include "framework/BoundedFileRead.h"
#include "framework/SafeFileWriter.h"
#include "framework/StrictTreeReader.h"
#include "framework/globals.h"

namespace LibraryFiles
{

const juce::StringArray& getListNames()
{
    // The order is relied on: the manager pairs these names by index with its trees and writable
    // flags.
    static const juce::StringArray names { "Samples", "Tracks", "Presets", "Packs" };
    return names;
}

juce::File getFolder()
{
    return SharedFolders::getUserFolder ("Library");
}

juce::File getFile (const juce::String& name)
{
    return getFolder().getChildFile (name);
}

bool keepAside (const juce::File& file)
{
    const auto aside = file.getSiblingFile (file.getFileName() + ".unreadable");
    const auto moved = file.moveFileTo (aside);

    juce::Logger::writeToLog (moved ? "The library file " + file.getFullPathName() + " cannot be read; it is kept as "
                                          + aside.getFullPathName() + " and its list starts empty"
                                    : "The library file " + file.getFullPathName() + " cannot be read nor moved aside; "
                                          "its list is not written back");
    return moved;
}

ReadResult read (const juce::File& file, juce::int64 maxBytes)
{
    ReadResult result;

    // The manager creates an empty settings file before reading it, so zero bytes must not count
    // as damage. The size is tested only for files, which leaves folders to the next check.
    if (! file.exists() || (file.existsAsFile() && file.getSize() == 0))
    {
        result.settled = true;
        return result;
    }

    if (file.isDirectory())
    {
        juce::Logger::writeToLog ("A folder stands where the library file " + file.getFullPathName() + " belongs; it is left alone");
        return result;
    }

    juce::MemoryBlock data;
    // A failed read leaves the tree invalid, so it takes the same path as bytes that do not parse.
    if (BoundedFileRead::readWhole (file, maxBytes, data).wasOk())
        result.tree = readWholeValueTree (data.getData(), data.getSize());

    if (! result.tree.isValid())
        result.settled = keepAside (file);
    else
        result.settled = true;

    return result;
}

juce::Result write (const juce::File& file, const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out (16384);
    tree.writeToStream (out);
    return SafeFileWriter::replaceWithData (file, out.getData(), out.getDataSize());
}

} // namespace LibraryFiles

#pragma once

#include "framework/ZipArchive.h"

/** Unpacks a content pack downloaded from the service (a ".zip" of presets, sample banks and
    samples) into the per-user root.

    The archive comes from outside, so its directory is read whole (ZipArchive) and every
    entry is checked before anything is written, and one bad entry refuses the whole pack: an
    entry must be a plain file or folder inside one of the content folders (Presets,
    SampleBanks, Samples, Downloads), with a relative path of file-safe names (no "..", no
    absolute path, no drive, no link), stored or deflated. Names are read as unzip reads them
    (ZipEntryNames::pathOf): '/' or '\\' between folders, "." parts left out, and the entry
    "./" for the folder the pack was made from writes nothing. What the macOS Finder adds to
    its archives ("__MACOSX/" and ".DS_Store", ZipEntryNames::Path::isFinderLeftover()) is
    skipped, once its name is known to be safe, and the log says so. The user's settings, user data,
    library, plug-in list and crash log live outside those folders and can therefore never be
    replaced by a pack; existing content files of the same name are. The
    bytes are counted as they are written (BoundedUnzip): an entry that holds more or fewer
    bytes than the archive declares for it is stopped, what it wrote removed, and the pack
    refused there, the entries before it staying in place. The archive itself is left where it
    is. */
class ContentPackInstaller
{
public:
    explicit ContentPackInstaller (juce::File userRoot);

    /** Checks, then unpacks. An archive refused by its names, methods or declared sizes, or
        unreadable, or that holds no file to install (folders alone), writes nothing. */
    juce::Result install (const juce::File& zipFile) const;

    /** Why an entry may not be written, or empty when it may or is skipped (the entry "./",
        the Finder's entries). */
    juce::String checkEntry (const ZipArchive::Entry&) const;

    /** The folders of the per-user root that packs may write into. */
    static const juce::StringArray& getContentFolders();

    /** Archives that declare, or write, more than this are refused. */
    static constexpr juce::int64 maxUnpackedBytes = (juce::int64) 8 * 1024 * 1024 * 1024;

private:
    juce::File root;
};

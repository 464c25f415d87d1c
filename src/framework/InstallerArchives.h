#pragma once

#include <juce_core/juce_core.h>

/** Installer archives dropped into the per-user root: each ".zip" found there at start is
    unpacked into the root once, and the "Updates" folder is emptied of files.

    An archive is applied only once (its name, size and date are remembered in
    Settings/"installers.applied"), an archive with an entry whose name is not UTF-8 is refused
    whole (ZipEntryNames), entries that would leave the root or are links are refused, an entry
    that holds more or fewer bytes than the archive declares for it is not kept (BoundedUnzip), and
    the files that hold the user's own state (the plug-in list, the user file, the settings and
    the crash log) are never overwritten. Problems go to the log. */
class InstallerArchives
{
public:
    explicit InstallerArchives (juce::File userRoot);

    /** Returns the archives applied now. */
    juce::Array<juce::File> checkForNewInstallers();

    /** Whether an archive entry may be written at that path inside the root. */
    bool isAllowedTarget (const juce::String& entryName) const;

private:
    bool unpack (const juce::File& zip);
    juce::String signatureOf (const juce::File& zip) const;

    juce::File root;
    juce::File appliedList;
};

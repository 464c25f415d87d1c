#pragma once

#include <juce_core/juce_core.h>

/** Installer archives dropped into the per-user root: each ".zip" found there at start is
    unpacked into the root once, and the "Updates" folder is emptied of files.

    An archive is applied only once (its name, size and date are remembered in
    Settings/"installers.applied"), and only when every entry it may write was written: one that
    fails is not remembered, and is tried again at the next start. An archive whose directory
    cannot be read or holds a name that cannot be decoded, or with an entry whose bytes are not
    read (ZipArchive), is refused whole and writes nothing; entries that would leave the root or
    are links are skipped; an entry that holds more or fewer bytes than the archive declares for
    it is not kept and fails the archive (BoundedUnzip); and the files that hold the user's own
    state (the plug-in list, the user file, the settings and the crash log) are never
    overwritten. Every refusal and failure goes to the log with its reason. */
class InstallerArchives
{
public:
    explicit InstallerArchives (juce::File userRoot);

    /** Returns the archives applied now: those whose entries were all written. */
    juce::Array<juce::File> checkForNewInstallers();

    /** Whether an archive entry may be written at that path inside the root. */
    bool isAllowedTarget (const juce::String& entryName) const;

private:
    bool unpack (const juce::File& zip);
    juce::String signatureOf (const juce::File& zip) const;

    juce::File root;
    juce::File appliedList;
};

#pragma once

#include <juce_core/juce_core.h>

/** Installer archives dropped into the per-user root: each ".zip" found there at start is
    unpacked into the root once, and the "Updates" folder is emptied of files.

    An archive is applied only once (its name, size and date are remembered in
    Settings/"installers.applied"), and only when it wrote its files: one with an entry that
    fails, or of which no file was written (every entry refused, or no file in it at all), is
    not remembered, and is tried again at the next start. An archive whose every file was kept
    from replacing the user's own state counts as applied, as that is all it could leave.

    An archive whose directory cannot be read or holds a name that cannot be decoded, or with
    an entry whose bytes are not read (ZipArchive), is refused whole and writes nothing. Names
    are read as paths as unzip reads them (ZipEntryNames::pathOf); entries that would leave the
    root, are links or would be written over the archive itself are refused and skipped, and
    what the macOS Finder adds to its archives (ZipEntryNames::Path::isFinderLeftover()) is
    skipped; an entry that holds more or fewer bytes than the archive declares for it is not
    kept and fails the archive (BoundedUnzip); and the files that hold the user's own state
    (the plug-in list, the user file, the settings and the crash log) are never overwritten. Every refusal, skip and failure goes to
    the log with its reason, and so does the reason an archive is not marked applied. Runs on
    the thread that calls it, at start. */
class InstallerArchives
{
public:
    explicit InstallerArchives (juce::File userRoot);

    /** Returns the archives applied now: those that wrote their files with no entry failing. */
    juce::Array<juce::File> checkForNewInstallers();

private:
    bool unpack (const juce::File& zip);
    juce::String signatureOf (const juce::File& zip) const;

    juce::File root;
    juce::File appliedList;
};

#include "InstallerArchives.h"

#include "BoundedUnzip.h"
#include "SafeFileWriter.h"
#include "ZipArchive.h"

#include <limits>

InstallerArchives::InstallerArchives (juce::File userRoot)
    : root (std::move (userRoot)),
      appliedList (root.getChildFile ("Settings").getChildFile ("installers.applied"))
{
}

juce::String InstallerArchives::signatureOf (const juce::File& zip) const
{
    return zip.getFileName() + "|" + juce::String (zip.getSize()) + "|" + juce::String (zip.getLastModificationTime().toMilliseconds());
}

bool InstallerArchives::isAllowedTarget (const juce::String& entryName) const
{
    const auto name = entryName.replaceCharacter ('\\', '/');

    if (name.isEmpty() || name.startsWithChar ('/') || juce::File::isAbsolutePath (name) || name.contains (":"))
        return false;

    juce::StringArray parts;
    parts.addTokens (name, "/", {});
    if (parts.contains ("..") || parts.contains ("."))
        return false;

    const auto target = root.getChildFile (name);
    if (! target.isAChildOf (root))
        return false;

    // The user's own state is never replaced by an archive.
    const juce::File protectedFiles[] = { root.getChildFile ("plugins.xml"), root.getChildFile ("crashLog") };
    for (auto& f : protectedFiles)
        if (target == f)
            return false;

    return ! target.isAChildOf (root.getChildFile ("Settings"));
}

bool InstallerArchives::unpack (const juce::File& zipFile)
{
    const auto refuse = [&] (const juce::String& why)
    {
        juce::Logger::writeToLog ("Installer " + zipFile.getFileName() + " is refused: " + why);
        return false;
    };

    const ZipArchive zip (zipFile);
    if (zip.getStatus().failed())
        return refuse (zip.getStatus().getErrorMessage());

    const auto& entries = zip.getEntries();

    // Entries whose bytes are not read refuse the archive before anything is written, rather
    // than leave a part of an installation behind.
    for (size_t i = 0; i < entries.size(); ++i)
        if (const auto why = entries[i].whyUnreadable(); why.isNotEmpty())
            return refuse ("entry " + juce::String ((juce::int64) i + 1) + " (" + entries[i].name.quoted() + ") " + why);

    bool ok = true;

    // No limit but the one each entry declares, which is held to as it is written.
    auto budget = std::numeric_limits<juce::int64>::max();

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];

        if (entry.isSymbolicLink || ! isAllowedTarget (entry.name))
        {
            juce::Logger::writeToLog ("Installer " + zipFile.getFileName() + ": refusing entry " + entry.name.quoted());
            continue;
        }

        if (auto r = BoundedUnzip::writeEntry (zip, i, root, budget); r.failed())
        {
            juce::Logger::writeToLog ("Installer " + zipFile.getFileName() + ": " + r.getErrorMessage());
            ok = false;
        }
    }

    return ok;
}

juce::Array<juce::File> InstallerArchives::checkForNewInstallers()
{
    juce::StringArray applied;
    applied.addLines (appliedList.loadFileAsString());
    applied.removeEmptyStrings();

    juce::Array<juce::File> unpacked;

    for (const auto& entry : juce::RangedDirectoryIterator (root, false, "*.zip", juce::File::findFiles))
    {
        const auto zip = entry.getFile();
        if (! zip.hasFileExtension (".zip") || zip.isSymbolicLink())
            continue;

        const auto signature = signatureOf (zip);
        if (applied.contains (signature))
            continue;

        // One whose entries were not all written is not remembered, so that it is tried again
        // (and its failure logged again) at the next start rather than taken as installed.
        if (unpack (zip))
        {
            unpacked.add (zip);
            applied.add (signature);
        }
    }

    if (! unpacked.isEmpty())
        if (auto r = SafeFileWriter::replaceWithText (appliedList, applied.joinIntoString ("\n")); r.failed())
            juce::Logger::writeToLog (r.getErrorMessage());

    for (const auto& entry : juce::RangedDirectoryIterator (root.getChildFile ("Updates"), false, "*", juce::File::findFiles))
        if (! entry.getFile().deleteFile())
            juce::Logger::writeToLog ("Cannot delete " + entry.getFile().getFullPathName());

    return unpacked;
}

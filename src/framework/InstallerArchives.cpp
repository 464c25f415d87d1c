#include "InstallerArchives.h"

#include "BoundedUnzip.h"
#include "SafeFileWriter.h"
#include "ZipEntryNames.h"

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
    if (const auto names = ZipEntryNames::check (zipFile); names.failed())
    {
        juce::Logger::writeToLog ("Installer " + zipFile.getFileName() + " is refused: " + names.getErrorMessage());
        return false;
    }

    juce::ZipFile zip (zipFile);
    bool ok = true;

    // No limit but the one each entry declares, which is held to as it is written.
    auto budget = std::numeric_limits<juce::int64>::max();

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);

        if (entry->isSymbolicLink || ! isAllowedTarget (entry->filename))
        {
            juce::Logger::writeToLog ("Installer " + zipFile.getFileName() + ": refusing entry " + entry->filename.quoted());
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

        if (unpack (zip))
            unpacked.add (zip);

        // Remembered even when some entries failed: the same archive would fail the same way.
        applied.add (signature);
    }

    if (! unpacked.isEmpty() || applied.size() > 0)
        if (auto r = SafeFileWriter::replaceWithText (appliedList, applied.joinIntoString ("\n")); r.failed())
            juce::Logger::writeToLog (r.getErrorMessage());

    for (const auto& entry : juce::RangedDirectoryIterator (root.getChildFile ("Updates"), false, "*", juce::File::findFiles))
        if (! entry.getFile().deleteFile())
            juce::Logger::writeToLog ("Cannot delete " + entry.getFile().getFullPathName());

    return unpacked;
}

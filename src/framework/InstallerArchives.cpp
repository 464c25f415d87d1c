#include "InstallerArchives.h"

#include "BoundedUnzip.h"
#include "SafeFileWriter.h"
#include "ZipArchive.h"
#include "ZipEntryNames.h"

#include <limits>

namespace
{
    /** Why an archive entry may not be written at that path inside the root, or empty when it
        may. */
    juce::String whyInstallerEntryIsRefused (const juce::File& root, const ZipEntryNames::Path& path)
    {
        if (path.parts.isEmpty())
            return "it has no name";

        const auto text = path.toString();
        if (path.isAbsolute || juce::File::isAbsolutePath (text))
            return "it is not a relative path";

        // A drive on Windows ("C:"), or a file's alternate stream there ("a.fx:more").
        if (text.containsChar (':'))
            return "it holds a ':'";

        if (path.parts.contains (".."))
            return "it leads out of its folder through \"..\"";

        if (! root.getChildFile (text).isAChildOf (root))
            return "it leads outside " + root.getFullPathName();

        return {};
    }

    /** Whether the file holds the user's own state: the plug-in list, the crash log, or the
        Settings folder (the settings and the user file) or anything in it. */
    bool isUsersOwnState (const juce::File& root, const juce::File& target)
    {
        const auto settings = root.getChildFile ("Settings");
        return target == root.getChildFile ("plugins.xml") || target == root.getChildFile ("crashLog")
               || target == settings || target.isAChildOf (settings);
    }
}

InstallerArchives::InstallerArchives (juce::File userRoot)
    : root (std::move (userRoot)),
      appliedList (root.getChildFile ("Settings").getChildFile ("installers.applied"))
{
}

juce::String InstallerArchives::signatureOf (const juce::File& zip) const
{
    return zip.getFileName() + "|" + juce::String (zip.getSize()) + "|" + juce::String (zip.getLastModificationTime().toMilliseconds());
}

bool InstallerArchives::unpack (const juce::File& zipFile)
{
    const auto log = [&] (const juce::String& what) { juce::Logger::writeToLog ("Installer " + zipFile.getFileName() + what); };
    const auto notApplied = [&] (const juce::String& why)
    {
        log (" is not marked applied: " + why + "; it is tried again at the next start");
        return false;
    };

    const ZipArchive zip (zipFile);
    if (zip.getStatus().failed())
    {
        log (" is refused: " + zip.getStatus().getErrorMessage());
        return false;
    }

    const auto& entries = zip.getEntries();

    // Entries whose bytes are not read refuse the archive before anything is written, rather
    // than leave a part of an installation behind.
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (const auto why = entries[i].whyUnreadable(); why.isNotEmpty())
        {
            log (" is refused: entry " + juce::String ((juce::int64) i + 1) + " (" + entries[i].name.quoted() + ") " + why);
            return false;
        }
    }

    // No limit but the one each entry declares, which is held to as it is written.
    auto budget = std::numeric_limits<juce::int64>::max();
    int written = 0, keptBack = 0, refused = 0, failed = 0;
    size_t leftovers = 0;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        const auto path = ZipEntryNames::pathOf (entry.name);
        auto why = entry.isSymbolicLink ? juce::String ("it is a link")
                   : path.isTopFolder() ? juce::String()
                                        : whyInstallerEntryIsRefused (root, path);

        // Written there, the entry would replace the archive being read, and every entry
        // after it would be read from the entry instead.
        if (why.isEmpty() && ! path.isFolder && root.getChildFile (path.toString()) == zipFile)
            why = "it would be written over the archive itself";

        if (why.isNotEmpty())
        {
            log (": refusing entry " + entry.name.quoted() + ": " + why);
            ++refused;
        }
        else if (path.isFinderLeftover())
        {
            ++leftovers;
        }
        else if (path.isFolder)
        {
            // A folder, the root's own ("./") among them, is made as the files inside it need it.
        }
        else if (isUsersOwnState (root, root.getChildFile (path.toString())))
        {
            log (": keeping the user's own " + path.toString().quoted() + ", which an archive never replaces");
            ++keptBack;
        }
        else if (auto r = BoundedUnzip::writeEntry (zip, i, root, budget); r.failed())
        {
            log (": " + r.getErrorMessage());
            ++failed;
        }
        else
        {
            ++written;
        }
    }

    if (leftovers > 0)
        log (": " + ZipEntryNames::skippedFinderLeftovers (leftovers));

    if (failed > 0)
        return notApplied (juce::String (failed) + " of its entries could not be written");

    if (written == 0 && refused > 0)
        return notApplied ("no file of it was written, as its entries were refused");

    if (written == 0 && keptBack == 0)
        return notApplied ("it holds no file to install");

    return true;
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

        // One that did not write its files is not remembered, so that it is tried again (and
        // its failure logged again) at the next start rather than taken as installed.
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

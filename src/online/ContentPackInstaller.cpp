#include "ContentPackInstaller.h"

#include "DownloadLocation.h"

#include "framework/BoundedUnzip.h"
#include "framework/ZipEntryNames.h"

#include <algorithm>

ContentPackInstaller::ContentPackInstaller (juce::File userRoot)
    : root (std::move (userRoot))
{
}

const juce::StringArray& ContentPackInstaller::getContentFolders()
{
    static const juce::StringArray folders { "Presets", "SampleBanks", "Samples", "Downloads" };
    return folders;
}

juce::String ContentPackInstaller::checkEntry (const ZipArchive::Entry& entry) const
{
    const auto& name = entry.name;

    if (entry.isSymbolicLink)
        return name.quoted() + " is a link";

    if (const auto why = entry.whyUnreadable(); why.isNotEmpty())
        return name.quoted() + " " + why;

    const auto path = ZipEntryNames::pathOf (name);
    const auto& parts = path.parts;

    if (path.isAbsolute)
        return name.quoted() + " is not a relative path";

    // The folder the pack was made from ("./"), which is the user's folder here.
    if (path.isTopFolder())
        return {};

    if (parts.isEmpty())
        return name.quoted() + " has no name";

    for (const auto& part : parts)
        if (! DownloadLocation::isFileSafe (part))
            return name.quoted() + " holds the unsafe name " + part.quoted();

    // Skipped by install(), once its name is known to be safe.
    if (path.isFinderLeftover())
        return {};

    if (! getContentFolders().contains (parts[0]))
        return name.quoted() + " is outside the content folders";

    if (parts.size() < 2 && ! path.isFolder)
        return name.quoted() + " would replace a content folder";

    if (! root.getChildFile (path.toString()).isAChildOf (root))
        return name.quoted() + " leads outside the user's folder";

    return {};
}

juce::Result ContentPackInstaller::install (const juce::File& zipFile) const
{
    const ZipArchive zip (zipFile);
    if (zip.getStatus().failed())
        return juce::Result::fail (zipFile.getFileName() + " is refused: " + zip.getStatus().getErrorMessage());

    const auto& entries = zip.getEntries();
    if (entries.empty())
        return juce::Result::fail (zipFile.getFileName() + " is refused: it is empty");

    juce::int64 unpacked = 0;
    std::vector<size_t> toWrite;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];

        if (const auto why = checkEntry (entry); why.isNotEmpty())
            return juce::Result::fail (zipFile.getFileName() + " is refused: " + why);

        if (ZipEntryNames::pathOf (entry.name).isFinderLeftover())
            continue;

        // Compared before adding: a zip64 size can be near the largest a 64-bit count holds.
        if (entry.uncompressedSize > maxUnpackedBytes - unpacked)
            return juce::Result::fail (zipFile.getFileName() + " is refused: it unpacks to more than "
                                       + juce::String (maxUnpackedBytes) + " bytes");

        unpacked += entry.uncompressedSize;
        toWrite.push_back (i);
    }

    if (const auto leftovers = entries.size() - toWrite.size(); leftovers > 0)
        juce::Logger::writeToLog ("Content pack " + zipFile.getFileName() + ": " + ZipEntryNames::skippedFinderLeftovers (leftovers));

    // Folders alone (or the Finder's entries alone) would install nothing and be reported as
    // installed.
    if (std::none_of (toWrite.begin(), toWrite.end(), [&entries] (size_t i) { return ! ZipEntryNames::pathOf (entries[i].name).isFolder; }))
        return juce::Result::fail (zipFile.getFileName() + " is refused: it holds no file to install");

    // The declared sizes only refuse early what is plainly too large: the bytes themselves are
    // counted as they are written.
    auto budget = maxUnpackedBytes;
    for (const auto i : toWrite)
        if (auto r = BoundedUnzip::writeEntry (zip, i, root, budget); r.failed())
            return juce::Result::fail (zipFile.getFileName() + ": " + r.getErrorMessage());

    return juce::Result::ok();
}

#include "SfzSamplePath.h"

#include <filesystem>
#include <system_error>

juce::String cleanFilePath (const juce::String& path)
{
    if (! path.containsChar ('\\'))
        return path;

    auto cleaned = path.replaceCharacter ('\\', '/');

    if (cleaned.startsWith ("C:"))
        cleaned = cleaned.replace ("C:/", "/");

    return cleaned;
}

namespace
{
    /** The path with every link resolved, as far as it exists: a link anywhere in the
        path (a folder or the file) is followed, so containment is judged on real places. */
    std::filesystem::path realPathOf (const juce::File& file)
    {
        std::error_code error;
        auto real = std::filesystem::weakly_canonical (file.getFullPathName().toStdString(), error);
        return error ? std::filesystem::path (file.getFullPathName().toStdString()) : real;
    }

    bool isInside (const std::filesystem::path& child, const std::filesystem::path& folder)
    {
        auto c = child.begin();

        for (const auto& part : folder)
        {
            if (part.empty())
                continue;

            if (c == child.end() || *c != part)
                return false;

            ++c;
        }

        return true;
    }
}

SfzSampleLocator::SfzSampleLocator (const juce::File& folder, Scope scopeToUse)
    : instrumentFolder (folder), searchFolder (folder), scope (scopeToUse)
{
}

juce::Result SfzSampleLocator::setDefaultPath (const juce::String& cleanedDefaultPath)
{
    searchFolder = instrumentFolder;
    defaultPathState = juce::Result::ok();

    if (cleanedDefaultPath.isEmpty())
        return defaultPathState;

    // getChildFile takes an absolute path as it stands and resolves "..".
    const auto folder = instrumentFolder.getChildFile (cleanedDefaultPath);

    if (scope == Scope::insideFolder)
    {
        if (juce::File::isAbsolutePath (cleanedDefaultPath))
            defaultPathState = juce::Result::fail ("default path \"" + cleanedDefaultPath + "\" is absolute; only folders inside the instrument's folder are read");
        else
            defaultPathState = checkInside (folder, "default path \"" + cleanedDefaultPath + "\"");
    }

    if (defaultPathState.wasOk())
        searchFolder = folder;

    return defaultPathState;
}

juce::Result SfzSampleLocator::locate (const juce::String& cleanedSamplePath, juce::File& result) const
{
    result = juce::File();

    if (defaultPathState.failed())
        return juce::Result::fail ("sample \"" + cleanedSamplePath + "\" lies under a refused " + defaultPathState.getErrorMessage());

    if (cleanedSamplePath.trim().isEmpty())
        return juce::Result::fail ("empty sample path");

    const auto written = searchFolder.getChildFile (cleanedSamplePath);

    if (scope == Scope::anywhere)
        return matchIgnoringCase (written, cleanedSamplePath, result);

    if (juce::File::isAbsolutePath (cleanedSamplePath))
        return juce::Result::fail ("sample \"" + cleanedSamplePath + "\" is an absolute path; only files inside the instrument's folder are read");

    const auto what = "sample \"" + cleanedSamplePath + "\"";

    if (auto inside = checkInside (written, what); inside.failed())
        return inside;

    // A name matched ignoring case may be a link that leads out: the match is checked too.
    juce::File matched;
    if (auto match = matchIgnoringCase (written, cleanedSamplePath, matched); match.failed())
        return match;

    const auto inside = checkInside (matched, what);

    if (inside.wasOk())
        result = matched;

    return inside;
}

juce::Result SfzSampleLocator::matchIgnoringCase (const juce::File& written, const juce::String& samplePath, juce::File& result) const
{
    result = written;

    if (written.exists())
        return juce::Result::ok();

    // The deepest folder of the path that exists as written, and the names below it.
    auto folder = written;
    juce::StringArray below;

    while (! folder.exists())
    {
        const auto parent = folder.getParentDirectory();
        if (parent == folder)
            return juce::Result::ok();

        below.insert (0, folder.getFileName());
        folder = parent;
    }

    for (const auto& name : below)
    {
        if (! folder.isDirectory())
            return juce::Result::ok();

        if (const auto exact = folder.getChildFile (name); exact.exists())
        {
            folder = exact;
            continue;
        }

        juce::StringArray matches;
        for (const auto& candidate : namesIn (folder))
            if (candidate.equalsIgnoreCase (name))
                matches.add (candidate);

        if (matches.isEmpty())
            return juce::Result::ok();

        if (matches.size() > 1)
            return juce::Result::fail ("sample \"" + samplePath + "\" matches more than one name when letter case is ignored ("
                                       + matches.joinIntoString (", ") + " in " + folder.getFullPathName() + "); rename all but one");

        folder = folder.getChildFile (matches[0]);
    }

    result = folder;
    return juce::Result::ok();
}

const juce::StringArray& SfzSampleLocator::namesIn (const juce::File& folder) const
{
    auto [entry, isNew] = folderNames.try_emplace (folder.getFullPathName());

    if (isNew)
        for (const auto& item : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            entry->second.add (item.getFile().getFileName());

    return entry->second;
}

juce::Result SfzSampleLocator::checkInside (const juce::File& candidate, const juce::String& written) const
{
    // First the path as written ("..", resolved by File without touching the disk), then
    // the real place after links, so neither a climb nor a link can leave the folder.
    if (! candidate.isAChildOf (instrumentFolder) && candidate != instrumentFolder)
        return juce::Result::fail (written + " leaves the instrument's folder " + instrumentFolder.getFullPathName());

    if (! isInside (realPathOf (candidate), realPathOf (instrumentFolder)))
        return juce::Result::fail (written + " leads through a link out of the instrument's folder " + instrumentFolder.getFullPathName());

    return juce::Result::ok();
}

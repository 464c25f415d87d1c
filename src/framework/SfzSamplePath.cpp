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
    // PATH_MAX holds a path and its terminating zero: the system opens no longer path.
    constexpr int longestOpenablePath = 4095;

    /** Refuses a path that the system could not open, before any folder is looked at by it:
        looking up a path of tens of thousands of names costs time and memory for nothing. The
        message quotes the path's start only, as it may be kilobytes long. */
    juce::Result checkPathLength (const juce::String& path, const juce::String& what)
    {
        const auto bytes = (int) path.getNumBytesAsUTF8();

        if (bytes <= longestOpenablePath)
            return juce::Result::ok();

        constexpr int quoted = 64;
        return juce::Result::fail (what + " \"" + path.substring (0, quoted) + (path.length() > quoted ? "...\"" : "\"")
                                   + " is " + juce::String (bytes) + " bytes long; the system opens paths of up to "
                                   + juce::String (longestOpenablePath) + " bytes");
    }

    /** A path split where it stops existing: the deepest file or folder of it that exists, and
        the names below that. Found from the top down, so that only what exists is looked at and
        each name is taken once, however many names the path holds. */
    struct ExistingPart
    {
        juce::File existing;
        juce::StringArray below;
    };

    ExistingPart splitAtExisting (const juce::File& file)
    {
        const auto separator = juce::File::getSeparatorString();
        ExistingPart split { juce::File (separator), {} };

        for (const auto& name : juce::StringArray::fromTokens (file.getFullPathName(), separator, {}))
        {
            if (name.isEmpty())
                continue;

            if (split.below.isEmpty())
            {
                if (const auto child = split.existing.getChildFile (name); child.exists())
                {
                    split.existing = child;
                    continue;
                }
            }

            split.below.add (name);
        }

        return split;
    }

    /** The path with every link resolved, as far as it exists: a link anywhere in the
        path (a folder or the file) is followed, so containment is judged on real places. */
    std::filesystem::path realPathOf (const juce::File& file)
    {
        const auto split = splitAtExisting (file);
        const auto existing = split.existing.getFullPathName();

        std::error_code error;
        const auto real = std::filesystem::canonical (existing.toStdString(), error);
        auto path = error ? existing : juce::String (real.string());

        // File has resolved every "." and ".." already: the names below are joined as they are.
        if (! split.below.isEmpty())
            path = juce::File::addTrailingSeparator (path) + split.below.joinIntoString (juce::File::getSeparatorString());

        return path.toStdString();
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

    /** Whether a path as it stands names the folder or something in it: one comparison, where
        File::isAChildOf makes a copy of the path for each of its folders. */
    bool isWithin (const juce::File& file, const juce::File& folder)
    {
        if (file == folder)
            return true;

        const auto& path = file.getFullPathName();
        const auto folderPath = juce::File::addTrailingSeparator (folder.getFullPathName());
        return juce::File::areFileNamesCaseSensitive() ? path.startsWith (folderPath) : path.startsWithIgnoreCase (folderPath);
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

    defaultPathState = checkPathLength (cleanedDefaultPath, "default path");
    if (defaultPathState.failed())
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

    if (auto length = checkPathLength (cleanedSamplePath, "sample"); length.failed())
        return length;

    const auto written = searchFolder.getChildFile (cleanedSamplePath);

    if (auto length = checkPathLength (written.getFullPathName(), "sample file"); length.failed())
        return length;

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
    const auto split = splitAtExisting (written);
    auto folder = split.existing;

    for (const auto& name : split.below)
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
    if (! isWithin (candidate, instrumentFolder))
        return juce::Result::fail (written + " leaves the instrument's folder " + instrumentFolder.getFullPathName());

    if (! isInside (realPathOf (candidate), realPathOf (instrumentFolder)))
        return juce::Result::fail (written + " leads through a link out of the instrument's folder " + instrumentFolder.getFullPathName());

    return juce::Result::ok();
}

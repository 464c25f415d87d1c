/*
 * Cleans sample paths and resolves them to files for one instrument. setDefaultPath chooses the
 * folder that later locate calls start from and remembers whether that choice was refused, so it
 * has to run before the samples it applies to. With Scope::insideFolder both pass their candidate
 * through checkInside, which compares it with the instrument's folder first as written and then
 * with links resolved. With Scope::anywhere these checks are skipped.
 */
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
        // The weak form accepts a path whose last parts do not exist, so a missing sample can
        // still be judged by the folders that do.
        auto real = std::filesystem::weakly_canonical (file.getFullPathName().toStdString(), error);
        return error ? std::filesystem::path (file.getFullPathName().toStdString()) : real;
    }

    // Compares whole path parts rather than characters, so "/a/bc" is not inside "/a/b". A folder
    // counts as inside itself.
    bool isInside (const std::filesystem::path& child, const std::filesystem::path& folder)
    {
        auto c = child.begin();

        for (const auto& part : folder)
        {
            // A path that ends in a separator yields an empty last part, which would match nothing
            // in the child.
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
    // Both are reset first, so a refused or empty default path leaves the search at the
    // instrument's folder and an earlier refusal does not outlast this call.
    searchFolder = instrumentFolder;
    defaultPathState = juce::Result::ok();

    if (cleanedDefaultPath.isEmpty())
        return defaultPathState;

    // getChildFile takes an absolute path as it stands and resolves "..".
    const auto folder = instrumentFolder.getChildFile (cleanedDefaultPath);

    if (scope == Scope::insideFolder)
    {
        // Tested on the text, because getChildFile has already turned it into a full path; even an
        // absolute path that points into the instrument's folder is refused.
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
    // Cleared before any return, so after a failure the caller holds an empty File and not the one
    // from an earlier lookup.
    result = juce::File();

    // searchFolder is the instrument's folder after a refusal, so going on would look for the
    // sample in a place the text did not name.
    if (defaultPathState.failed())
        return juce::Result::fail ("sample \"" + cleanedSamplePath + "\" lies under a refused " + defaultPathState.getErrorMessage());

    if (cleanedSamplePath.trim().isEmpty())
        return juce::Result::fail ("empty sample path");

    if (scope == Scope::anywhere)
    {
        result = searchFolder.getChildFile (cleanedSamplePath);
        return juce::Result::ok();
    }

    if (juce::File::isAbsolutePath (cleanedSamplePath))
        return juce::Result::fail ("sample \"" + cleanedSamplePath + "\" is an absolute path; only files inside the instrument's folder are read");

    const auto candidate = searchFolder.getChildFile (cleanedSamplePath);
    const auto inside = checkInside (candidate, "sample \"" + cleanedSamplePath + "\"");

    if (inside.wasOk())
        result = candidate;

    return inside;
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

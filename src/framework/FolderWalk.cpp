#include "FolderWalk.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

namespace
{
    /** The folder's real path, every link in it resolved; empty when it leads nowhere or to
        something other than a folder. */
    juce::String realFolderPath (const juce::File& folder)
    {
        std::error_code error;
        const auto real = std::filesystem::canonical (folder.getFullPathName().toStdString(), error);

        if (error || ! std::filesystem::is_directory (real, error))
            return {};

        return juce::String (real.string());
    }

    /** The patterns of a wildcard, split as juce::DirectoryIterator splits them. */
    juce::StringArray patternsOf (const juce::String& wildcard)
    {
        juce::StringArray patterns;
        patterns.addTokens (wildcard, ";,", "\"'");
        patterns.trim();
        patterns.removeEmptyStrings();
        return patterns;
    }

    /** Matched here as a recursive directory iterator matches, rather than by the system's
        matcher that a one-level iterator hands a single pattern to, which ignores letter case
        and reads "[" as a pattern. */
    bool matchesAny (const juce::StringArray& patterns, const juce::String& name)
    {
        for (const auto& p : patterns)
            if (name.matchesWildcard (p, ! juce::File::areFileNamesCaseSensitive()))
                return true;

        return false;
    }
}

void FolderWalk::forEachFile (const juce::Array<juce::File>& folders, const juce::String& wildcard, const Visit& visit,
                              Hidden hidden)
{
    const auto patterns = patternsOf (wildcard);
    const auto hiddenFlag = hidden == Hidden::skipped ? (int) juce::File::ignoreHiddenFiles : 0;
    std::set<juce::String> entered;

    // Folders reached without a link, from every root, are walked before those behind one, so
    // that a file keeps the path it has in a walked folder itself when a link leads to it too.
    // The roots go on the stack last first, so that the first root is walked first.
    std::vector<juce::File> plain (folders.begin(), folders.end()), linked;
    std::reverse (plain.begin(), plain.end());

    while (! plain.empty() || ! linked.empty())
    {
        auto& waiting = plain.empty() ? linked : plain;
        const auto next = waiting.back();
        waiting.pop_back();

        if (const auto real = realFolderPath (next); real.isEmpty() || ! entered.insert (real).second)
            continue;

        for (const auto& entry : juce::RangedDirectoryIterator (next, false, "*", juce::File::findFiles | hiddenFlag))
        {
            // A directory entry that does not exist is a link whose target has gone.
            if (const auto file = entry.getFile(); matchesAny (patterns, file.getFileName()) && file.exists() && ! visit (file))
                return;
        }

        for (const auto& entry : juce::RangedDirectoryIterator (next, false, "*", juce::File::findDirectories | hiddenFlag))
        {
            const auto subfolder = entry.getFile();
            (subfolder.isSymbolicLink() ? linked : plain).push_back (subfolder);
        }
    }
}

void FolderWalk::forEachFile (const juce::File& folder, const juce::String& wildcard, const Visit& visit, Hidden hidden)
{
    forEachFile (juce::Array<juce::File> { folder }, wildcard, visit, hidden);
}

juce::Array<juce::File> FolderWalk::findFiles (const juce::File& folder, const juce::String& wildcard)
{
    juce::Array<juce::File> found;
    forEachFile (folder, wildcard, [&] (const juce::File& f) { found.add (f); return true; });
    return found;
}

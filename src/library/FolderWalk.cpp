#include "FolderWalk.h"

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
}

void FolderWalk::forEachFile (const juce::File& folder, const juce::String& wildcard,
                              const std::function<bool (const juce::File&)>& visit)
{
    std::set<juce::String> entered;

    // Folders reached without a link are walked before those behind one, so that a file keeps
    // the path it has in the walked folder itself when a link leads to it too.
    std::vector<juce::File> plain { folder }, linked;

    while (! plain.empty() || ! linked.empty())
    {
        auto& waiting = plain.empty() ? linked : plain;
        const auto next = waiting.back();
        waiting.pop_back();

        if (const auto real = realFolderPath (next); real.isEmpty() || ! entered.insert (real).second)
            continue;

        for (const auto& entry : juce::RangedDirectoryIterator (next, false, wildcard, juce::File::findFiles))
        {
            // A directory entry that does not exist is a link whose target has gone.
            if (const auto file = entry.getFile(); file.exists() && ! visit (file))
                return;
        }

        for (const auto& entry : juce::RangedDirectoryIterator (next, false, "*", juce::File::findDirectories))
        {
            const auto subfolder = entry.getFile();
            (subfolder.isSymbolicLink() ? linked : plain).push_back (subfolder);
        }
    }
}

#include "PresetScanner.h"

#include "PresetFile.h"
#include "PresetFolders.h"
#include "ToProperName.h"

#include "framework/FolderWalk.h"

#include <map>

namespace PresetScanner
{

namespace
{
    /** A file still being written beside the one it will replace, under the name JUCE's
        TemporaryFile gives it ("Name_temp" and a random hex number, same extension), as a
        download of the service's is. Taking it for a preset would rename it from under the
        writer, whose file then never arrives. */
    bool isBeingWritten (const juce::String& baseName)
    {
        const auto at = baseName.lastIndexOf ("_temp");
        if (at < 0)
            return false;

        const auto tail = baseName.substring (at + 5);
        return tail.length() >= 4 && tail.length() <= 10 && tail.containsOnly ("0123456789abcdef");
    }

    bool isSameFile (const juce::File& a, const juce::File& b)
    {
        const auto id = a.getFileIdentifier();
        return id != 0 && id == b.getFileIdentifier();
    }

    /** Gives a per-user file its proper name; returns where it is now (no file when it was set
        aside). */
    juce::File properlyNamed (const juce::File& file, const juce::String& proper)
    {
        const auto target = file.getSiblingFile (proper + PresetFolders::extension);

        if (target.exists() && ! isSameFile (file, target))
        {
            const auto moved = PresetFolders::setAside (file);
            juce::Logger::writeToLog ("Presets: " + file.getFullPathName() + " has the proper name of " + target.getFullPathName()
                                      + (moved != juce::File() ? "; set aside as " + moved.getFullPathName() : "; left where it is"));
            return moved != juce::File() ? juce::File() : file;
        }

        // Through a free name first: on a file system that ignores case, target is this very
        // file, and a plain move would delete it before renaming.
        const auto step = file.getSiblingFile (file.getFileName() + ".renaming").getNonexistentSibling (false);
        if (file.moveFileTo (step) && step.moveFileTo (target))
            return target;

        if (step.existsAsFile())
            step.moveFileTo (file);

        juce::Logger::writeToLog ("Presets: cannot give " + file.getFullPathName() + " its proper name " + proper);
        return file;
    }
}

std::vector<Found> scan (const juce::String& product, const std::function<bool()>& shouldStop)
{
    struct Candidate
    {
        Found found;
        int rank;              // the root's priority: lower wins
        juce::Time modified;
    };

    std::map<juce::String, Candidate> byName;
    const auto userRoot = PresetFolders::getUserPresets();
    const auto roots = PresetFolders::getSearchRoots();

    for (int rank = 0; rank < roots.size(); ++rank)
    {
        const auto plugin = PresetFolders::getPluginFolder (roots[rank], product);
        if (! plugin.isDirectory())
            continue;

        const auto writable = roots[rank] == userRoot;
        auto stopped = false;

        FolderWalk::forEachFile (plugin, juce::String ("*") + PresetFolders::extension, [&] (juce::File file)
        {
            if (shouldStop && shouldStop())
            {
                stopped = true;
                return false;
            }

            const auto base = file.getFileNameWithoutExtension();
            const auto proper = toProperName (base);

            if (proper.trim().isEmpty() || isBeingWritten (base))
                return true;

            if (writable && base != proper)
            {
                file = properlyNamed (file, proper);
                if (file == juce::File())
                    return true;
            }

            const auto parent = file.getParentDirectory();
            Candidate c { { proper, parent == plugin ? juce::String() : parent.getFileName(), file }, rank, file.getLastModificationTime() };

            const auto key = proper.toLowerCase();
            const auto existing = byName.find (key);
            if (existing == byName.end() || rank < existing->second.rank
                || (rank == existing->second.rank && c.modified > existing->second.modified))
                byName[key] = std::move (c);

            return true;
        }, FolderWalk::Hidden::skipped);

        if (stopped)
            return {};
    }

    std::vector<Found> result;
    result.reserve (byName.size());
    for (auto& [key, c] : byName)
        result.push_back (std::move (c.found));

    std::sort (result.begin(), result.end(), [] (const Found& a, const Found& b) { return a.name.compareNatural (b.name) < 0; });
    return result;
}

juce::ValueTree readEntry (const Found& found, const juce::String& product)
{
    juce::ValueTree tree;
    if (const auto r = PresetFile::read (found.file, tree); r.failed())
    {
        juce::Logger::writeToLog ("Presets: " + r.getErrorMessage() + "; kept as it is");
        return {};
    }

    tree.removeProperty ("state", nullptr);

    if (tree["name"].toString().isEmpty())
        tree.setProperty ("name", found.name, nullptr);

    tree.setProperty ("pack", found.pack, nullptr);
    tree.setProperty ("path", found.file.getFullPathName(), nullptr);

    const auto plugin = PresetFolders::getPluginFolder (PresetFolders::getUserPresets(), product);
    if (found.file.isAChildOf (plugin))
        tree.setProperty ("file", found.file.getRelativePathFrom (plugin), nullptr);

    return tree;
}

}

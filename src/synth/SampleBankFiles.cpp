/*
 * Turns names from outside into file names that stay inside one folder, and finds files by such
 * names. makeBankName() cleans a name, while childNamed() refuses a bad one instead of changing
 * it.
 */
#include "SampleBankFiles.h"

#include "framework/FolderWalk.h"
#include "framework/globals.h"
#include "presets/ToProperName.h"

namespace SampleBankFiles
{

juce::String makeBankName (const juce::String& rawName)
{
    juce::String safe;
    safe.preallocateBytes (rawName.getNumBytesAsUTF8());

    for (auto p = rawName.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // For example, "a/b:c" becomes "a_b_c" before the proper-casing.
        const auto unusable = c < 32 || c == 127 || juce::String ("/\\:*?\"<>|").containsChar (c);
        safe << (unusable ? juce::juce_wchar ('_') : c);
    }

    const auto name = toProperName (safe).trim();

    // "." and ".." would mean the folder itself and its parent; an empty name ends here too.
    if (name.containsOnly ("."))
        return {};

    return name;
}

juce::String audioFileNameFor (const juce::String& bankName)
{
    return bankName + audioSuffix;
}

juce::File childNamed (const juce::File& folder, const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.containsAnyOf ("/\\"))
        return {};

    const auto file = folder.getChildFile (name);
    // A second guard: JUCE may take a name as an absolute path, such as one starting with "~"
    // outside Windows, and the result then lies elsewhere.
    return file.getParentDirectory() == folder ? file : juce::File();
}

juce::File findNewest (const juce::File& root, const juce::String& fileName)
{
    if (fileName.isEmpty() || ! root.isDirectory())
        return {};

    const auto caseSensitive = juce::File::areFileNamesCaseSensitive();
    juce::File newest;
    // Starts at time zero, so the first match is taken by the test for an empty newest, whatever
    // its own time.
    juce::Time newestTime;

    FolderWalk::forEachFile (root, "*", [&] (const juce::File& file)
    {
        const auto name = file.getFileName();

        if (! (caseSensitive ? name == fileName : name.equalsIgnoreCase (fileName)))
            return true;

        // On equal times the first one found stays.
        if (const auto time = file.getLastModificationTime(); newest == juce::File() || time > newestTime)
        {
            newest = file;
            newestTime = time;
        }

        return true;
    });

    return newest;
}

juce::File getImportFolder()
{
    return SharedFolders::getUserFolder ("SampleBanks");
}

}

#include "SampleBankFiles.h"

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
        const auto unusable = c < 32 || c == 127 || juce::String ("/\\:*?\"<>|").containsChar (c);
        safe << (unusable ? juce::juce_wchar ('_') : c);
    }

    const auto name = toProperName (safe).trim();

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
    return file.getParentDirectory() == folder ? file : juce::File();
}

juce::File findNewest (const juce::File& root, const juce::String& fileName)
{
    if (fileName.isEmpty() || ! root.isDirectory())
        return {};

    const auto caseSensitive = juce::File::areFileNamesCaseSensitive();
    juce::File newest;
    juce::Time newestTime;

    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileName();

        if (! (caseSensitive ? name == fileName : name.equalsIgnoreCase (fileName)))
            continue;

        // On equal times the first one found stays.
        if (newest == juce::File() || entry.getModificationTime() > newestTime)
        {
            newest = entry.getFile();
            newestTime = entry.getModificationTime();
        }
    }

    return newest;
}

juce::File getImportFolder()
{
    return SharedFolders::getUserFolder ("SampleBanks");
}

}

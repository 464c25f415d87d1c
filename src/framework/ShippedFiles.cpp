#include "ShippedFiles.h"

namespace ShippedFiles
{

juce::File find (const juce::String& relativePath)
{
    auto dir = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();

    for (int level = 0; level < 8 && dir.exists(); ++level, dir = dir.getParentDirectory())
    {
        for (auto candidate : { dir.getChildFile (relativePath), dir.getChildFile ("Resources").getChildFile (relativePath) })
            if (candidate.exists())
                return candidate;

        if (dir.isRoot())
            break;
    }

    return {};
}

juce::File findImpulse (const juce::String& fileName)
{
    const auto folder = find ("instruments/Impulses");
    if (! folder.isDirectory() || fileName.isEmpty())
        return {};

    // The name comes from a preset's asset: it may only be the name of a file of this folder.
    const auto file = folder.getChildFile (fileName);
    return file.getParentDirectory() == folder && file.getFileName() == fileName && file.existsAsFile() ? file : juce::File();
}

}

#include "FolderCreation.h"

juce::Result FolderCreation::createFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return juce::Result::ok();

    const auto parent = folder.getParentDirectory();
    if (parent == folder)
        return juce::Result::fail ("cannot create " + folder.getFullPathName());

    if (auto r = createFolder (parent); r.failed())
        return r;

    // The parents exist, so this makes the folder itself and nothing else.
    const auto r = folder.createDirectory();
    return r.wasOk() || folder.isDirectory() ? juce::Result::ok() : r;
}

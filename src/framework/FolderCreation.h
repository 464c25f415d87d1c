#pragma once

#include <juce_core/juce_core.h>

/** Makes a folder with whatever parents it lacks, like juce::File::createDirectory, for code
    that may run while other threads or processes make folders in the same tree.

    juce::File::createDirectory checks whether a folder exists and then makes it; when another
    thread makes the same folder in between (two downloads making the parents they share), its
    mkdir fails and so does the whole call, although the folder is there. Here a folder that
    exists after the attempt counts as made, whoever made it. Any thread. */
namespace FolderCreation
{
    /** Ok when the folder exists as a folder on return. */
    juce::Result createFolder (const juce::File& folder);
}

#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** A walk through a folder and every folder below it that follows symbolic links, to folders
    and to files, wherever they lead: a user may link a folder kept elsewhere into one that is
    walked. Each real folder is entered once, however many links lead to it, so a link back to
    a folder already entered (a parent, say) ends there instead of looping; a link that leads
    nowhere is passed over. A folder that lies in the walked one is entered by its own path
    rather than through a link to it.

    Threads: any; a walk keeps nothing once it returns. */
namespace FolderWalk
{
    /** Hands each file below the folder whose name matches the wildcard (as
        juce::RangedDirectoryIterator takes it, e.g. "*.wav;*.flac") to visit, by the path it
        was found under, until visit returns false. */
    void forEachFile (const juce::File& folder, const juce::String& wildcard,
                      const std::function<bool (const juce::File&)>& visit);
}

#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** A walk through folders and every folder below them that follows symbolic links, to folders
    and to files, wherever they lead: a user may link a folder kept elsewhere into one that is
    walked. Each real folder is entered once in a walk, however many links or roots lead to it,
    so a link back to a folder already entered (a parent, say, or another root) ends there
    instead of looping or listing its files again; a link that leads nowhere is passed over. A
    folder that lies in a walked root is entered by its own path rather than through a link.

    Names are matched as a recursive juce::RangedDirectoryIterator matches them ("*.wav;*.flac",
    letter case as the file system has it), so a walk finds what such an iterator found, each
    real folder's files once.

    Threads: any; a walk keeps nothing once it returns. */
namespace FolderWalk
{
    /** Returns false to end the walk. */
    using Visit = std::function<bool (const juce::File&)>;

    enum class Hidden { included, skipped };

    /** Hands each file below the folders, roots in order, whose name matches the wildcard to
        visit, by the path it was found under, until visit returns false. With Hidden::skipped,
        hidden files are not handed over and hidden folders are not entered. */
    void forEachFile (const juce::Array<juce::File>& folders, const juce::String& wildcard, const Visit& visit,
                      Hidden hidden = Hidden::included);

    void forEachFile (const juce::File& folder, const juce::String& wildcard, const Visit& visit,
                      Hidden hidden = Hidden::included);

    /** Every file below the folder whose name matches the wildcard. */
    juce::Array<juce::File> findFiles (const juce::File& folder, const juce::String& wildcard);
}

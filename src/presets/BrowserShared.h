#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the preset browser's views share: the lock over every results tree, the path cleaner
    for paths stored on Windows, and the frame of search fields and pack tiles. */
namespace BrowserShared
{
    /** The process-wide recursive lock held while results are merged into a results tree and
        while a view walks one. Created at first use (static start-up), never destroyed early. */
    juce::CriticalSection& getSearchLock();

    /** A path stored on Windows as one for this platform: backslashes become this platform's
        separator, and then "C:" followed by a separator becomes a single separator. A path
        without a backslash is returned unchanged. */
    juce::String cleanFilePath (const juce::String& path);

    /** The frame of a search field or a pack tile: a 2-pixel gradient rectangle around the
        component, brighter while the mouse is over it and again while it has the focus.
        Nothing for a component smaller than 8 pixels either way. */
    void paintBorder (juce::Graphics&, juce::Component*);

    /** The 200 x 20 picture a dragged result shows: a rounded panel with the label. */
    juce::Image makeDragImage (const juce::String& label, const juce::Component& source);

    /** The first of "path", "download_link" and "preview_link" that is not empty: what a
        dragged result carries. */
    juce::String getDragLink (const juce::ValueTree& node);

    /** The local file of a download address (see DownloadLocation); no file for an empty one. */
    juce::File getLocalFileForDownload (const juce::URL& url);
}

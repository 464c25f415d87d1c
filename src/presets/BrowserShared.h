#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the preset browser's views share: the lock over every results tree, the path cleaner
    for paths stored on Windows, what a dragged result carries and where a download lands.
    (The frames and drag pictures the views paint are in views/BrowserPaint.h.) */
namespace BrowserShared
{
    /** The process-wide recursive lock held while results are merged into a results tree and
        while a view walks one. Created at first use (static start-up), never destroyed early. */
    juce::CriticalSection& getSearchLock();

    /** A path stored on Windows as one for this platform: backslashes become this platform's
        separator, and then "C:" followed by a separator becomes a single separator. A path
        without a backslash is returned unchanged. */
    juce::String cleanFilePath (const juce::String& path);

    /** The first of "path", "download_link" and "preview_link" that is not empty: what a
        dragged result carries. */
    juce::String getDragLink (const juce::ValueTree& node);

    /** The local file of a download address (see DownloadLocation); no file for an empty one. */
    juce::File getLocalFileForDownload (const juce::URL& url);
}

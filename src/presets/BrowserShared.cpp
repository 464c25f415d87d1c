/*
 * Helpers that turn stored paths, result nodes and download addresses into something the browser's
 * views can use, with one lock that callers take themselves.
 */
#include "BrowserShared.h"

#include "online/DownloadLocation.h"

namespace BrowserShared
{
    juce::CriticalSection& getSearchLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }

    juce::String cleanFilePath (const juce::String& path)
    {
        if (! path.containsChar ('\\'))
            return path;

        const juce::String separator (juce::File::getSeparatorString());
        auto cleaned = path.replaceCharacter ('\\', juce::File::getSeparatorChar());

        // Tested after the replacement, so the separator is already the platform's: where that is
        // "/", "C:\Presets\a.fx" has become "C:/Presets/a.fx" and ends as "/Presets/a.fx".
        if (cleaned.startsWith ("C:"))
            cleaned = cleaned.replace ("C:" + separator, separator);

        return cleaned;
    }

    juce::String getDragLink (const juce::ValueTree& node)
    {
        for (auto key : { "path", "download_link", "preview_link" })
            if (const auto link = node[key].toString(); link.isNotEmpty())
                return link;

        return {};
    }

    juce::File getLocalFileForDownload (const juce::URL& url)
    {
        if (url.isEmpty())
            return {};

        return DownloadLocation::forAddress (url);
    }
}

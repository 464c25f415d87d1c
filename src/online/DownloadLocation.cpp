/*
 * Works out where on disk a download address belongs, and gives no file when the address would
 * lead outside the expected folders or to an unusable name. forAddress() sends preset downloads to
 * the Presets folder and looks up the rest under Downloads, where a full clip on disk stands in
 * for its preview. asAddressed() takes the path literally, without that exchange. Both rely on
 * isFileSafe(), so a change to its rules affects every path given out here.
 */
#include "DownloadLocation.h"

#include "ServiceEndpoint.h"

#include "framework/globals.h"
#include "presets/BrowserShared.h"
#include "presets/PresetAsset.h"

namespace DownloadLocation
{

namespace
{
    const juce::String unsafeCharacters ("/\\:*?\"<>|");

    juce::File previewOrFullClip (const juce::File& preview)
    {
        // The service names previews "…_p.mp3" exactly; "…_P.mp3" is a clip of its own.
        if (! preview.getFileName().endsWith ("_p.mp3"))
            return preview;

        // Drops the "_p": "kick_p.mp3" gives "kick", and the first of kick.wav, kick.aif and so on
        // that exists is taken. With none there, the preview stands.
        const auto stem = preview.getFileNameWithoutExtension().dropLastCharacters (2);

        for (auto* extension : { ".wav", ".aif", ".aiff", ".flac", ".mp3" })
            if (const auto full = preview.getSiblingFile (stem + extension); full.existsAsFile())
                return full;

        return preview;
    }

    /** The file when it lies inside Downloads and every folder and name between is usable as
        it is; else no file. */
    juce::File safeInDownloads (const juce::File& file)
    {
        const auto downloads = SharedFolders::getUserFolder ("Downloads");
        if (! file.isAChildOf (downloads))
            return {};

        // Climbs from the file to Downloads and checks each name on the way, so one bad folder
        // refuses the whole path.
        for (auto f = file; f != downloads && f.isAChildOf (downloads); f = f.getParentDirectory())
            if (! isFileSafe (f.getFileName()))
                return {};

        return file;
    }

    juce::File presetDownload (const juce::URL& url)
    {
        const auto& names = url.getParameterNames();
        const auto& values = url.getParameterValues();
        const auto field = [&] (const char* name) { const auto i = names.indexOf (name); return i < 0 ? juce::String() : values[i]; };

        const auto product = field ("product_name");
        const auto preset = field ("preset_name");

        // An empty preset needs its own test, since ".fx" alone would pass as a name. The suffix
        // is included because it counts towards the length limit.
        if (! isFileSafe (product) || preset.isEmpty() || ! isFileSafe (preset + ".fx"))
            return {};

        return SharedFolders::getUserFolder ("Presets").getChildFile (product).getChildFile (preset + ".fx");
    }
}

bool isFileSafe (const juce::String& name)
{
    // The limit is in bytes, not characters: 128 letters of two bytes each make 256 and are
    // refused.
    if (name.isEmpty() || name == "." || name == ".." || name.trim() != name || name.getNumBytesAsUTF8() > 255)
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f || unsafeCharacters.containsChar (*p))
            return false;

    return true;
}

juce::String makeFileSafe (const juce::String& name)
{
    juce::String safe;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (! (*p < 0x20 || *p == 0x7f || unsafeCharacters.containsChar (*p)))
            safe += *p;

    safe = safe.trim();
    return isFileSafe (safe) ? safe : juce::String();
}

juce::File forAddress (const juce::URL& url)
{
    if (url.isEmpty())
        return {};

    const auto base = ServiceEndpoint::getBase();
    // Compared without the parameters, which presetDownload() reads. With no base set, no address
    // counts as a preset download.
    if (base.isNotEmpty() && url.toString (false) == base + "presets/download_preset/")
        return presetDownload (url);

    const auto file = safeInDownloads (PresetAsset::getLocalFileForDownload (url));
    return file == juce::File() ? juce::File() : previewOrFullClip (file);
}

juce::File asAddressed (const juce::URL& url)
{
    if (url.isEmpty())
        return {};

    // Escapes are decoded before the check, so an encoded ".." is judged as what it means. Leading
    // slashes go because getChildFile() would take the path as absolute.
    const auto path = juce::URL::removeEscapeChars (BrowserShared::cleanFilePath (url.getSubPath (false))).trimCharactersAtStart ("/");
    if (path.isEmpty())
        return {};

    return safeInDownloads (SharedFolders::getUserFolder ("Downloads").getChildFile (path));
}

}

/*
 * Resolves which clip a preset depends on, where it is fetched from and which local file it
 * becomes. getAssetFile chains the link lookup to the path mapping, while addAssetMetaData uses
 * getAssetId to decide whether a clip reply belongs to the preset before merging it.
 */
#include "PresetAsset.h"

#include "framework/VarInt.h"
#include "framework/globals.h"

namespace PresetAsset
{

juce::File getLocalFileForDownload (const juce::URL& url)
{
    // Escapes are decoded first, so that the steps below see the real characters:
    // "Media/5462/kick%20a.wav" becomes "Media/1/kick a.wav" under "Downloads".
    auto path = juce::URL::removeEscapeChars (url.getSubPath (false)).replaceCharacter ('\\', '/');

    if (path.startsWithIgnoreCase ("C:/"))
        path = path.substring (2);

    path = path.replace ("/5462/", "/1/");

    const auto downloads = SharedFolders::getUserFolder ("Downloads");
    // Leading slashes go because getChildFile takes an absolute path as it is and would ignore the
    // folder.
    const auto file = downloads.getChildFile (path.trimCharactersAtStart ("/"));

    // The path comes from the service: ".." (escaped or not) must not lead anywhere else.
    if (path.isEmpty() || ! file.isAChildOf (downloads))
        return {};

    return file;
}

int getAssetId (const juce::ValueTree& meta)
{
    const auto asset = meta.getChildWithName ("asset");

    // An asset child that names no clip (-1) leaves the older places to answer.
    for (const auto& [tree, key] : { std::pair { asset, "id" }, std::pair { meta, "asset_id" }, std::pair { meta, "asset_clip" } })
        if (tree.hasProperty (key))
            if (const auto id = VarInt::read (tree[key], -1); id != -1)
                return id;

    return -1;
}

juce::URL getAssetURL (const juce::ValueTree& meta)
{
    const auto asset = meta.getChildWithName ("asset");

    for (auto* key : { "download_link", "audio_link", "preview_link" })
        if (const auto link = asset[key].toString(); link.isNotEmpty())
            return juce::URL (link.replace ("/API/Media/5462/", "/API/Media/1/"));

    return {};
}

juce::File getAssetFile (const juce::ValueTree& meta)
{
    const auto url = getAssetURL (meta);
    return url.isEmpty() ? juce::File() : getLocalFileForDownload (url);
}

bool addAssetMetaData (juce::ValueTree meta, const juce::ValueTree& clip, bool force)
{
    if (! clip.hasProperty ("id"))
        return false;

    // A preset that names clip 7 takes a reply for 7 but refuses one for 9 unless forced.
    const auto current = getAssetId (meta);
    if (! (force || current == -1 || current == VarInt::read (clip["id"], -1)))
        return false;

    auto asset = meta.getOrCreateChildWithName ("asset", nullptr);

    for (int i = 0; i < clip.getNumProperties(); ++i)
    {
        const auto name = clip.getPropertyName (i);

        if (name.toString() == "owned")
        {
            // Any other value is skipped, not stored, so an "owned" mark already on the asset
            // survives the merge.
            if (clip[name].toString() == "1")
                asset.setProperty (name, 1, nullptr);
        }
        else
        {
            asset.setProperty (name, clip[name], nullptr);
        }
    }

    return true;
}

}

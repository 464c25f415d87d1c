#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

/** A preset's audio asset: the "asset" child of its "meta" tree, which names the clip the
    preset's sound depends on (a sample bank's audio, an impulse response), its service links
    and where a download of it lands. */
namespace PresetAsset
{
    /** The local file for a service link: the per-user "Downloads" folder plus the link's path
        (backslashes read as "/", a leading "C:" dropped, escapes removed, the producer folder
        "5462" read as "1"). No file when the path would lead outside "Downloads". */
    juce::File getLocalFileForDownload (const juce::URL& url);

    /** The asset's "id", else the metadata's "asset_id", else "asset_clip", else -1. */
    int getAssetId (const juce::ValueTree& meta);

    /** The asset's "download_link", else "audio_link", else "preview_link"; empty without. */
    juce::URL getAssetURL (const juce::ValueTree& meta);

    /** Where the asset's audio lands when downloaded; no file without a link. */
    juce::File getAssetFile (const juce::ValueTree& meta);

    /** Takes a clip reply as the preset's asset when it has an "id" and is the asset already
        named (or the preset names none, or force): its properties go into the "asset" child,
        "owned" only when it is 1. */
    bool addAssetMetaData (juce::ValueTree meta, const juce::ValueTree& clip, bool force);
}

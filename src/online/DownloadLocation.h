#pragma once

#include <juce_core/juce_core.h>

/** Where the download of an address lands, so that every part of the system finds a file
    again from the address it came from, and a later run does not fetch it twice.

    - The service's preset download ("presets/download_preset/" under the service's base
      address) lands in the per-user Presets folder: <product_name>/<preset_name>.fx, from the
      address's fields.
    - Any other address lands in the per-user Downloads folder at the address's path (the
      same mapping as PresetAsset::getLocalFileForDownload, so the producer folder "5462" is
      read as "1"). A preview ("…_p.mp3") is answered by the full clip beside it when one has
      been downloaded (".wav", ".aif", ".aiff", ".flac" or ".mp3", in that order).

    Addresses come from the service: a path that would lead outside its folder, or a name
    that is not safe as a file name anywhere (empty, "." or "..", separators, drive colons,
    wildcards, control characters), gives no file at all (File()), and callers download
    nothing. Nothing here touches the network; only the preview rule looks at the disk. */
namespace DownloadLocation
{
    juce::File forAddress (const juce::URL&);

    /** The address's path in the Downloads folder as it stands: neither the producer-folder
        rewrite nor the preview rule. Where image views look for a picture already fetched. */
    juce::File asAddressed (const juce::URL&);

    /** The name with the characters that cannot be part of a file name on some system
        removed and blanks trimmed; empty when nothing usable remains ("." and ".." included). */
    juce::String makeFileSafe (const juce::String& name);

    /** Whether the name may be used as it is. */
    bool isFileSafe (const juce::String& name);
}

#pragma once

#include <juce_core/juce_core.h>

/** Property names of the content library's entries and of the service's replies they are made
    from (presets, packs, clips, audio assets), spelled once for every reader and writer. */
namespace LibraryKeys
{
    inline const juce::Identifier album ("album"), artist ("artist"), asset ("asset"),
        downloadLink ("download_link"), id ("id"), length ("length"), name ("name"),
        originalFile ("originalFile"), owned ("owned"), pack ("pack"), packName ("pack_name"),
        packs ("packs"), path ("path"), plugin ("plugin"), presetCount ("preset_count"),
        presets ("presets"), previewLink ("preview_link"), producer ("producer"), source ("source"),
        title ("title");
}

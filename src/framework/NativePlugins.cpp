/*
 * Supplies the fixed table of internal effects and merges it into a known plug-in list. Each name
 * and type pair of the table is turned into a full description, whose category later tells native
 * entries from scanned ones. The merge first removes outdated native entries, then adds the
 * current ones, leaving entries of other categories alone.
 */
#include "NativePlugins.h"

#include "InternalPluginType.h"

#include <algorithm>

namespace NativePlugins
{

const std::vector<std::pair<juce::String, int>>& getEntries()
{
    static const std::vector<std::pair<juce::String, int>> entries {
        { "AutoFilter", AUTO_FILTER_TYPE },     { "MultiBand EQ", MULTIBAND_EQ_TYPE }, { "Compressor", COMPRESSOR_TYPE },
        { "Reverb", REVERB_TYPE },              { "Flanger", FLANGER_TYPE },            { "Tremolo", TREMOLO_TYPE },
        { "Vibrato", VIBRATO_TYPE },            { "Wispcatch", WISPCATCH_TYPE },        { "BitCrusher", BITCRUSHER_TYPE },
        { "Chorus", CHORUS_TYPE },              { "Limiter", LIMITER_TYPE },            { "Delay", DELAY_TYPE },
        { "Glitch Machine", GLITCH_MACHINE_TYPE }, { "RingMod", RING_MOD_TYPE },        { "Ruveziriz 5", OVERDRIVE_TYPE },
        { "Gain", GAIN_TYPE },                  { "Graphic Equalizer", GRAPHIC_EQ_TYPE }, { "Ombrel EQ", OMBREL_EQ_TYPE },
        { "Zestora", ZESTORA_TYPE },            { "Stutter", STUTTER_TYPE },            { "Stereoizer", STEREOIZER_TYPE },
    };
    return entries;
}

juce::PluginDescription describe (const juce::String& name, int type)
{
    juce::PluginDescription d;
    d.name = d.descriptiveName = d.fileOrIdentifier = name;
    // JUCE begins an identifier string with the format name, so this yields the "custom-" prefix
    // that NativeEffectLookup parses; changing it would break that match.
    d.pluginFormatName = "custom";
    d.category = "Native";
    d.manufacturerName = "Harrowmint Software";
    d.version = {};
    d.uniqueId = type;
    d.deprecatedUid = 0;
    d.isInstrument = false;
    d.numInputChannels = 2;
    d.numOutputChannels = 2;
    // Fixed times keep the description the same on each call, as there is no plug-in file to date
    // it by.
    d.lastFileModTime = juce::Time (0);
    d.lastInfoUpdateTime = juce::Time (0);
    d.hasSharedContainer = false;
    d.hasARAExtension = false;
    return d;
}

bool isNative (const juce::PluginDescription& d)
{
    return d.category == "Native";
}

} // namespace NativePlugins

void AddNativePlugs (juce::KnownPluginList* list)
{
    if (list == nullptr)
        return;

    // A list stored by an older version may hold native entries under names since changed:
    // the internal effects are listed from here only.
    const auto& entries = NativePlugins::getEntries();
    // getTypes returns a copy, so removing from the list inside the loop does not disturb the
    // iteration. Name and type must both match the table for an entry to stay.
    for (const auto& d : list->getTypes())
        if (NativePlugins::isNative (d)
            && std::none_of (entries.begin(), entries.end(), [&d] (const auto& e) { return e.first == d.name && e.second == d.uniqueId; }))
            list->removeType (d);

    // addType replaces an entry with the same identifier and id instead of adding a second one.
    for (auto& [name, type] : entries)
        list->addType (NativePlugins::describe (name, type));
}

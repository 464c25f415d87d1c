/*
 * Decides how a description of a preset changes a library entry, and whether a user owns a preset.
 * mergeIntoEntry compares ids first, then versions, and only then copies property by property;
 * number supplies the ids, versions and prices to both judgements, with a fallback that stands for
 * "absent".
 */
#include "PresetMetadata.h"

#include "framework/VarInt.h"

namespace PresetMetadata
{

const juce::StringArray& legacyKeys()
{
    static const juce::StringArray keys { "presetGroup", "preset_group", "group", "userEmail", "pluginVersion",
                                          "crateweald_asset_id", "crateweald_producer_name" };
    return keys;
}

double number (const juce::ValueTree& tree, const juce::Identifier& key, double fallback)
{
    // Read through text, so 2.5 and "2.5" give the same number; a property that is present but not
    // numeric gives 0, not the fallback.
    return tree.hasProperty (key) ? tree[key].toString().getDoubleValue() : fallback;
}

MergeOutcome mergeIntoEntry (juce::ValueTree entry, const juce::ValueTree& src)
{
    if (! entry.isValid() || ! src.isValid() || entry == src)
        return MergeOutcome::skipped;

    const auto entryId = VarInt::read (number (entry, "id", -1), -1);
    const auto srcId = VarInt::read (number (src, "id", -1), -1);

    // An entry with id 12 and a source without one (-1) count as different presets. An entry
    // without an id takes a source whatever its name.
    if (entryId != -1 && entryId != srcId)
    {
        if (! entry["name"].toString().equalsIgnoreCase (src["name"].toString()))
            return MergeOutcome::refused;

        entry.removeAllProperties (nullptr);
        entry.removeAllChildren (nullptr);
        entry.copyPropertiesAndChildrenFrom (src, nullptr);
        return MergeOutcome::replaced;
    }

    if (src.getType().toString().equalsIgnoreCase ("asset"))
        return MergeOutcome::skipped;

    const auto ours = number (entry, "product_version", 0.0);
    const auto theirs = number (src, "product_version", 0.0);
    // An entry at 2.0 ignores a source at 1.5, while one at 1.0 or without a version ignores none.
    if (ours > 1.0 && theirs < ours)
        return MergeOutcome::skipped;

    for (int i = 0; i < src.getNumProperties(); ++i)
    {
        const auto key = src.getPropertyName (i);
        const auto name = key.toString();
        const auto value = src[key];

        if (name.equalsIgnoreCase ("state") || name.equalsIgnoreCase ("dirty"))
            continue;

        if ((name.equalsIgnoreCase ("name") || name.equalsIgnoreCase ("preset_name")) && value.toString().isEmpty())
            continue;

        if (name.equalsIgnoreCase ("id"))
        {
            if (! entry.hasProperty (key))
                entry.setProperty (key, value, nullptr);
            continue;
        }

        if (name.equalsIgnoreCase ("owned"))
        {
            if ((bool) value && ! (bool) entry[key])
                entry.setProperty (key, true, nullptr);
            continue;
        }

        if (name == "download_link" && value.toString().endsWith ("fx"))
            continue;

        // Compared as text: an entry's 2 is kept when the source brings "2".
        if (entry[key].toString() != value.toString())
            entry.setProperty (key, value, nullptr);
    }

    // Done after the loop, which may have copied such keys from the source.
    for (const auto& legacy : legacyKeys())
        entry.removeProperty (legacy, nullptr);

    // Uses the versions read before the loop overwrote the entry's: 1.5 against 2.0 is
    // mergedNewer, 1.0 against 2.0 only merged.
    return ours > 1.0 && theirs > ours ? MergeOutcome::mergedNewer : MergeOutcome::merged;
}

bool isPresetOwned (const juce::ValueTree& meta, int userId)
{
    const auto dirty = (bool) meta.getProperty ("dirty", true);
    const auto free = number (meta, "price", 1.0) == 0.0 || meta["pack"].toString() == "Core";

    // Being dirty rules out only the free test; the ownership marks still count.
    if ((! dirty && free) || (bool) meta["owned"])
        return true;

    // Without an asset child this tree is invalid, "owned" reads as false and the producer as -11.
    const auto asset = meta.getChildWithName ("asset");
    return (bool) asset["owned"] || VarInt::read (number (asset, "producer_id", -11.0), -11) == userId;
}

}

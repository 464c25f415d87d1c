#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The rules by which preset metadata (a library entry, a processor's "meta" tree, a file's
    tree, a service reply) is merged and judged. Pure functions on value trees; the caller
    holds whatever lock guards the trees. */
namespace PresetMetadata
{
    /** Keys of older versions, removed from an entry at every merge. */
    const juce::StringArray& legacyKeys();

    /** A number property, or fallback when absent. */
    double number (const juce::ValueTree& tree, const juce::Identifier& key, double fallback);

    enum class MergeOutcome
    {
        skipped,          // nothing changed: an asset, or an older description
        merged,           // the source's properties went in
        mergedNewer,      // as merged, and the source describes a newer version of the preset
        replaced,         // another store preset of the same name: the entry became the source
        refused           // another store preset with another name: the entry was left alone
    };

    /** Merges src into entry (the library entry of src's name):
        - with no "id" in entry, or the same "id": a src of type "asset" changes nothing; an
          older "product_version" (entry above 1) changes nothing; otherwise every property of
          src goes in except "state" and "dirty", an empty "name" or "preset_name", an "id"
          when the entry has one, "download_link" values ending in "fx"; "owned" is only ever
          turned on; the legacy keys are removed;
        - with two different ids: when the names match ignoring case, entry becomes a copy of
          src (children included). */
    MergeOutcome mergeIntoEntry (juce::ValueTree entry, const juce::ValueTree& src);

    /** The store's test: not "dirty" (absent counts as dirty) and a "price" of 0 (absent
        counts as 1) or the pack "Core"; or "owned"; or the asset's "owned"; or the asset's
        "producer_id" (absent: -11) being the user. */
    bool isPresetOwned (const juce::ValueTree& meta, int userId);
}

// Preset metadata: how descriptions from files and the service merge into a library entry,
// who owns a preset, and what the service's replies do to a processor's presets.

#include "framework/FrameworkTestProcessors.h"
#include "presets/PresetAsset.h"
#include "presets/PresetMetadata.h"
#include "presets/PresetReplies.h"

#include <gtest/gtest.h>

namespace presetMetadataTest
{
using namespace lumenara::test;
using Outcome = PresetMetadata::MergeOutcome;

namespace
{
    // Builds a new tree without a parent on each call, so the result can be appended to another
    // tree straight away. Values keep the type they are written with: ids go in as numbers,
    // versions as strings.
    juce::ValueTree tree (const char* type, std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        juce::ValueTree t (type);
        for (const auto& [key, value] : properties)
            t.setProperty (key, value, nullptr);
        return t;
    }
}

TEST (PresetMetadata, MergeRules)
{
    // Older descriptions never overwrite newer ones.
    auto entry = tree ("Preset", { { "name", "Pad" }, { "product_version", "9.09" }, { "tags", "new" } });
    // 8.5 is below the entry's 9.09, so the whole description is passed over and the tags stay
    // "new".
    EXPECT_EQ (PresetMetadata::mergeIntoEntry (entry, tree ("Preset", { { "name", "Pad" }, { "product_version", "8.5" }, { "tags", "old" } })), Outcome::skipped);
    EXPECT_EQ (entry["tags"].toString(), "new");

    // What is copied, and what never is.
    entry = tree ("Preset", { { "name", "Pad" }, { "owned", true }, { "id", 4 }, { "group", "legacy" } });
    // Both sides carry id 4 and neither has a version, so this is a plain merge. Each property
    // tests one rule: the empty name must not blank "Pad", "owned" false must not take ownership
    // away, and the state, the dirty flag and the download link stay out, while the preview link
    // and tags come across. "group" is not in the source at all, yet the merge removes it from the
    // entry.
    const auto src = tree ("Preset", { { "name", "" }, { "id", 4 }, { "owned", false }, { "state", "00" }, { "dirty", true },
                                       { "download_link", "https://x/Pad.fx" }, { "preview_link", "https://x/p.wav" }, { "tags", "soft" } });
    EXPECT_EQ (PresetMetadata::mergeIntoEntry (entry, src), Outcome::merged);
    EXPECT_EQ (entry["name"].toString(), "Pad");
    EXPECT_TRUE ((bool) entry["owned"]);
    EXPECT_FALSE (entry.hasProperty ("state") || entry.hasProperty ("dirty") || entry.hasProperty ("download_link") || entry.hasProperty ("group"));
    EXPECT_EQ (entry["preview_link"].toString(), "https://x/p.wav");
    EXPECT_EQ (entry["tags"].toString(), "soft");

    // Ownership moves one way in a merge: true survived a false above, and here a false is raised
    // to true.
    entry.setProperty ("owned", false, nullptr);
    PresetMetadata::mergeIntoEntry (entry, tree ("Preset", { { "name", "Pad" }, { "owned", true } }));
    EXPECT_TRUE ((bool) entry["owned"]);

    // Another store preset of the same name replaces the entry whole; of another name, nothing.
    entry = tree ("Preset", { { "name", "Pad" }, { "id", 4 }, { "tags", "mine" } });
    // The differing asset children let the equivalence check below cover the children too: an
    // entry that kept asset 1 or the tags "mine" would fail it. "PAD" against "Pad" also shows
    // that names match whatever their case.
    entry.appendChild (tree ("asset", { { "id", 1 } }), nullptr);
    auto other = tree ("Preset", { { "name", "PAD" }, { "id", 9 } });
    other.appendChild (tree ("asset", { { "id", 2 } }), nullptr);
    EXPECT_EQ (PresetMetadata::mergeIntoEntry (entry, other), Outcome::replaced);
    EXPECT_TRUE (entry.isEquivalentTo (other));
    // The entry is now "PAD" with id 9, so "Lead" with id 3 differs in both name and id.
    EXPECT_EQ (PresetMetadata::mergeIntoEntry (entry, tree ("Preset", { { "name", "Lead" }, { "id", 3 } })), Outcome::refused);

    // A newer version is merged and reported.
    entry = tree ("Preset", { { "name", "Pad" }, { "product_version", "9.0" } });
    EXPECT_EQ (PresetMetadata::mergeIntoEntry (entry, tree ("Preset", { { "name", "Pad" }, { "product_version", "9.09" } })), Outcome::mergedNewer);
    // The name matches, but the source is an asset tree and has no version; nothing is merged from
    // it.
    EXPECT_EQ (PresetMetadata::mergeIntoEntry (entry, tree ("asset", { { "name", "Pad" } })), Outcome::skipped);
}

TEST (PresetMetadata, Ownership)
{
    struct Case { juce::ValueTree meta; bool owned; };
    // A ValueTree is a handle to shared data, so appending to the by-value parameter changes the
    // tree that is returned.
    auto withAsset = [] (juce::ValueTree meta, juce::ValueTree asset) { meta.appendChild (asset, nullptr); return meta; };

    // The user's id is 7 in every row. The first two rows differ only in "dirty", and the third
    // shows that the pack "Core" needs no price. An "owned" mark, on the preset or on its asset,
    // is enough even without "dirty"; a producer id counts only when it equals the user's, so 7
    // passes and 8 does not.
    const Case cases[] = {
        { tree ("meta", { { "price", 0 } }), false },                                     // no "dirty": counts as dirty
        { tree ("meta", { { "price", 0 }, { "dirty", false } }), true },
        { tree ("meta", { { "pack", "Core" }, { "dirty", false } }), true },
        { tree ("meta", { { "dirty", false } }), false },                                  // no price: not free
        { tree ("meta", { { "owned", true } }), true },
        { withAsset (tree ("meta", {}), tree ("asset", { { "owned", true } })), true },
        { withAsset (tree ("meta", {}), tree ("asset", { { "producer_id", 7 } })), true }, // the user's own
        { withAsset (tree ("meta", {}), tree ("asset", { { "producer_id", 8 } })), false },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (PresetMetadata::isPresetOwned (cases[i].meta, 7), cases[i].owned) << i;
}

TEST (PresetReplies, RepliesAreRoutedByTheirPathAndActedOnOnce)
{
    ScaleProcessor p;
    // The replies below are matched against this state: asset 12 for the clip purchases, the name
    // "Pad" for the preset descriptions.
    p.metaTree = p.getMetaForPreset ("Pad");
    p.metaTree.setProperty ("product_name", "Scaler", nullptr);
    p.metaTree.getOrCreateChildWithName ("asset", nullptr).setProperty ("id", 12, nullptr);

    auto reply = [&p] (const juce::String& path, juce::ValueTree body)
    {
        API_Adaptor::Response r;
        // The query parameter makes the address more than its bare path, so routing has to work
        // with parameters present.
        r.url = juce::URL ("https://service.invalid/api/" + path).withParameter ("x", "1");
        r.tree = body;
        p.apiAdaptor.addResponse (r);
        // The reply is acted on while messages are pumped; without this the checks after each call
        // could run too early.
        pumpMessages (30);
    };

    // Clip 13 is not the loaded preset's asset, so this purchase leaves it unowned; the next reply
    // names 12 and marks it.
    reply ("clip/purchase/", tree ("response", { { "balance", 40 }, { "clip_id", 13 } }));
    EXPECT_FALSE ((bool) p.getAssetMetaData()["owned"]);
    reply ("clip/purchase/", tree ("response", { { "balance", 30 }, { "clip_id", 12 } }));
    EXPECT_TRUE ((bool) p.getAssetMetaData()["owned"]);

    // This reply names no preset: the purchase is credited to the one the processor has loaded.
    reply ("presets/purchase/", tree ("response", { { "balance", 20 } }));
    EXPECT_TRUE ((bool) p.metaTree["owned"]);

    // A preset reply merges into the library entry of its name.
    auto info = tree ("response", {});
    info.appendChild (tree ("preset", { { "name", "Pad" }, { "product_name", "Scaler" }, { "tags", "from the store" } }), nullptr);
    reply ("presets/get_preset/", info);
    EXPECT_EQ (p.getMetaForPreset ("Pad")["tags"].toString(), "from the store");

    // Replies with an error change nothing.
    auto failed = tree ("response", { { "error_message", "no" } });
    // The failed reply still carries a complete preset with other tags, so a merge that ignored
    // the error would show in the check below.
    failed.appendChild (tree ("preset", { { "name", "Pad" }, { "product_name", "Scaler" }, { "tags", "error" } }), nullptr);
    reply ("presets/update/", failed);
    EXPECT_EQ (p.getMetaForPreset ("Pad")["tags"].toString(), "from the store");

    EXPECT_EQ (PresetReplies::classify ({}), PresetReplies::Kind::other);
}

TEST (PresetMetadata, TheAssetIsFoundInItsChildThenInTheOlderPlaces)
{
    auto withAsset = [] (juce::ValueTree meta, juce::ValueTree asset) { meta.appendChild (asset, nullptr); return meta; };

    // The order is the asset child's id, then "asset_id", then "asset_clip", with -1 meaning none
    // at each step. In the last row "asset_id" is -1, so 7 is taken from "asset_clip"; with
    // nothing set the result is -1.
    const std::pair<juce::ValueTree, int> cases[] = {
        { tree ("meta", {}), -1 },
        { withAsset (tree ("meta", { { "asset_id", 5 } }), tree ("asset", { { "id", 12 } })), 12 },
        { withAsset (tree ("meta", { { "asset_id", 5 } }), tree ("asset", { { "id", -1 } })), 5 },   // the child names none
        { tree ("meta", { { "asset_id", -1 }, { "asset_clip", 7 } }), 7 },
    };
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (PresetAsset::getAssetId (cases[i].first), cases[i].second) << i;

    // The producer folder "5462" is read as "1"; no asset link, no file.
    const auto meta = withAsset (tree ("meta", {}), tree ("asset", { { "preview_link", "https://x.invalid/API/Media/5462/a/b_p.mp3" } }));
    // Just the folder after "Media" changes; the rest of the path and the file name stay as they
    // were.
    EXPECT_EQ (PresetAsset::getAssetURL (meta).toString (false), "https://x.invalid/API/Media/1/a/b_p.mp3");
    EXPECT_EQ (PresetAsset::getAssetFile (tree ("meta", {})), juce::File());

    // A preset without an asset owns it; one with an asset only once it is marked owned.
    ScaleProcessor p;
    EXPECT_TRUE (p.isAssetOwned());
    // The id is written through the returned tree and must reach the processor's own metadata,
    // since this alone turns the next answer to false.
    p.getAssetMetaData().setProperty ("id", 4, nullptr);
    EXPECT_FALSE (p.isAssetOwned());
    p.setAssetOwned (true);
    EXPECT_TRUE (p.isAssetOwned());
}

} // namespace presetMetadataTest

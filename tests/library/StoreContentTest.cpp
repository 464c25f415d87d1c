// Packs, store clips and preset lists as the library keeps them.

#include "LibraryTestSupport.h"

#include "online/DownloadLocation.h"

namespace storeContentTest
{
using namespace lumenara::test;

namespace
{
    struct StoreContent : FreshLibraryFolders
    {
        StoreContent()
        {
            settle (library);
        }

        // Reads the names in stored order. A pack without a "presets" child gives an empty list,
        // because iterating an invalid tree visits nothing.
        static juce::StringArray presetNamesOf (const juce::ValueTree& pack)
        {
            juce::StringArray names;
            for (const auto& p : pack.getChildWithName ("presets"))
                names.add (p["name"].toString());
            return names;
        }

        LibraryManager library;
    };
}

TEST_F (StoreContent, PackFoldersOfBothPresetRootsAreListedOnceInNaturalOrder)
{
    const auto user = SharedFolders::getUserFolder ("Presets/Lumenara Synth");
    const auto machine = SharedFolders::getMachineFolder ("Presets/Lumenara Synth");

    // Four folders here and two in the machine root make five packs: "Pack 2" is in both and
    // counts once, while "night" and "Night" count as two.
    for (auto* name : { "Pack 10", "Pack 2", "Pack 1.5", "night" })
        user.getChildFile (name).createDirectory();
    for (auto* name : { "Pack 2", "Night" })
        machine.getChildFile (name).createDirectory();

    user.getChildFile ("Pack 2/Warm Pad.fx").replaceWithText ("<Preset/>");
    machine.getChildFile ("Pack 2/Air.fx").replaceWithText ("<Preset/>");
    machine.getChildFile ("Pack 2/Warm Pad.fx").replaceWithText ("<Preset/>");
    machine.getChildFile ("Pack 2/readme.txt").replaceWithText ("-");

    // Letter case counts for sameness, not for the order; a folder keeps its whole name, the
    // one its presets are listed by.
    const auto packs = library.listPresetPacks ("Lumenara Synth");
    ASSERT_EQ (packs.size(), 5);
    EXPECT_TRUE (packs.contains ("night") && packs.contains ("Night"));
    // The two spellings of "night" come first, in either order, so the comparison starts at index
    // 2. Natural order compares numbers by value; plain text order would put "Pack 10" before
    // "Pack 2".
    EXPECT_EQ (juce::StringArray (packs.begin() + 2, 3), juce::StringArray ("Pack 1.5", "Pack 2", "Pack 10"));
    // The dot in "Pack 1.5" must not be taken for the start of a file extension, or the pack would
    // be listed as "Pack 1" and its presets not found.
    user.getChildFile ("Pack 1.5/Dotted.fx").replaceWithText ("<Preset/>");
    EXPECT_EQ (library.listPresetsInPack ("Lumenara Synth", "Pack 1.5"), juce::StringArray ("Dotted"));
    // "Warm Pad" lies in both roots but is listed once, "Air" comes from the machine root alone,
    // and readme.txt is no preset.
    EXPECT_EQ (library.listPresetsInPack ("Lumenara Synth", "Pack 2"), juce::StringArray ("Air", "Warm Pad"));

    // Names that would lead out of the Presets folders list nothing.
    EXPECT_TRUE (library.listPresetPacks ("..").isEmpty());
    EXPECT_TRUE (library.listPresetsInPack ("Lumenara Synth", "../../Settings").isEmpty());
}

TEST_F (StoreContent, APackKnownByNameBecomesThePackTheServiceDescribes)
{
    // An unknown name creates an entry, with "drum_pack" turned into the title "Drum Pack". Trees
    // compare equal only when they share the same underlying node, so the second lookup proves
    // that the entry was kept. Looking up an unknown id creates nothing.
    auto byName = library.getPackMeta ("Sample Player", "drum_pack");
    EXPECT_EQ (byName["name"].toString(), "Drum Pack");
    EXPECT_EQ (library.getPackMeta ("Sample Player", "drum_pack"), byName);
    EXPECT_FALSE (library.getPackMeta ("Sample Player", 201).isValid());

    // This preset must be gone after the update, which shows that a reply's preset list replaces
    // the stored one instead of adding to it.
    byName.getOrCreateChildWithName ("presets", nullptr).appendChild (juce::ValueTree ("preset", { { "name", "Old" } }), nullptr);

    juce::ValueTree reply ("response", { { "id", 201 }, { "name", "Drum Pack" }, { "price", 5.0 } });
    // The reply holds its presets as properties keyed "0" and "1"; the library stores them as
    // child nodes that each have a name.
    reply.appendChild (juce::ValueTree ("presets", { { "0", "Kick" }, { "1", "Snare" } }), nullptr);

    library.updatePackMeta ("Sample Player", reply);
    // Repeating the same reply must neither add a second pack nor double the presets.
    library.updatePackMeta ("Sample Player", reply);

    const auto packs = library.getPacks().getChildWithName ("Sample Player");
    ASSERT_EQ (packs.getNumChildren(), 1);
    const auto pack = library.getPackMeta ("Sample Player", 201);
    EXPECT_EQ (presetNamesOf (pack), juce::StringArray ("Kick", "Snare"));

    // A later reply replaces the properties: what it lacks goes.
    library.updatePackMeta ("Sample Player", juce::ValueTree ("response", { { "id", 201 }, { "name", "Drum Pack" } }));
    EXPECT_FALSE (pack.hasProperty ("price"));
    // Properties and presets differ here: the missing price was removed, but a reply without a
    // "presets" child leaves the two stored presets alone.
    EXPECT_EQ (presetNamesOf (pack).size(), 2);

    // Without an id the reply adds no entry.
    library.updatePackMeta ("Sample Player", juce::ValueTree ("response", { { "name", "No Id" } }));
    EXPECT_EQ (packs.getNumChildren(), 1);
}

TEST_F (StoreContent, ClipRepliesNeverBringLocalPaths)
{
    const auto usersFile = makeTempFolder ("mine").getChildFile ("precious.wav");
    ASSERT_TRUE (writeAudioFile (usersFile, 0.5));

    juce::ValueTree reply ("response", { { "id", 1005 }, { "title", "Loop 05" }, { "owned", 1 }, { "bpm", 95 },
                                         { "path", usersFile.getFullPathName() }, { "audioFile", usersFile.getFullPathName() } });
    // Both path properties name a real file of the user's. Had either been stored, deleteItem
    // further down could reach that file.
    library.addOrUpdateAsset (reply);

    const auto asset = library.getAsset (1005);
    ASSERT_TRUE (asset.isValid());
    EXPECT_FALSE (asset.hasProperty ("path"));
    EXPECT_FALSE (asset.hasProperty ("audioFile"));
    EXPECT_TRUE (library.isClipOwned (1005));

    // A newer reply replaces the entry: what it lacks goes.
    library.addOrUpdateAsset (juce::ValueTree ("response", { { "id", 1005 }, { "title", "Loop 05" } }));
    // asset refers to the library's own node, so it shows the newer reply without another lookup.
    // Ownership goes the same way, because this reply has no "owned".
    EXPECT_FALSE (asset.hasProperty ("bpm"));
    EXPECT_FALSE (library.isClipOwned (1005));

    library.deleteItem (asset);
    EXPECT_TRUE (usersFile.existsAsFile());

    EXPECT_FALSE (library.getAsset (-1).isValid());
}

TEST_F (StoreContent, ClipsOfLocalFilesAreFiledByLength)
{
    const juce::URL link ("https://example.org/API/Media/1/Pack/clips/Loop 09.wav");
    const auto downloaded = DownloadLocation::forAddress (link);
    // Writing the file where DownloadLocation puts this link makes the clip count as downloaded,
    // with no network involved.
    ASSERT_TRUE (writeAudioFile (downloaded, 0.5));

    struct Case { double length; const char* list; };
    // The limit itself belongs to the tracks: 59.9 is filed under Samples and 60.0 under Tracks.
    // The "length" property decides, since the file written is only 0.1 s long in both cases.
    for (const auto& c : { Case { 59.9, "Samples" }, Case { 60.0, "Tracks" } })
    {
        const auto file = makeTempFolder ("clips").getChildFile ("clip.wav");
        ASSERT_TRUE (writeAudioFile (file, 0.1));

        library.addOrUpdateClip (juce::ValueTree ("clip", { { "path", file.getFullPathName() }, { "length", c.length } }));
        EXPECT_TRUE (library.getLibraryRoot().getChildWithName (c.list).getChildWithProperty ("path", file.getFullPathName()).isValid()) << c.length;
    }

    library.addOrUpdateClip (juce::ValueTree ("clip", { { "download_link", link.toString (true) }, { "title", "Loop 09" } }));
    // Unlike addOrUpdateAsset, a second clip for the same link is merged: the title from the first
    // call stays and the bpm is added.
    library.addOrUpdateClip (juce::ValueTree ("clip", { { "download_link", link.toString (true) }, { "bpm", 99 } }));
    const auto entry = library.getSamples().getChildWithProperty ("path", downloaded.getFullPathName());
    EXPECT_EQ (entry["title"].toString(), "Loop 09");
    EXPECT_EQ ((int) entry["bpm"], 99);

    // A clip from the store names no local file of its own: it is filed under its download.
    const auto usersFile = makeTempFolder ("mine").getChildFile ("precious.wav");
    ASSERT_TRUE (writeAudioFile (usersFile, 0.5));
    // When a clip has a download link, that link decides where it is filed; the "path" and
    // "source" it brings are dropped.
    library.addOrUpdateClip (juce::ValueTree ("clip", { { "download_link", link.toString (true) }, { "path", usersFile.getFullPathName() },
                                                        { "source", usersFile.getFullPathName() } }));
    EXPECT_FALSE (library.getItemWithPath (usersFile.getFullPathName()).isValid());
    EXPECT_FALSE (entry.hasProperty ("source"));

    // A link not downloaded yet gives nothing to file.
    const auto before = library.getSamples().getNumChildren();
    library.addOrUpdateClip (juce::ValueTree ("clip", { { "download_link", "https://example.org/API/Media/none.wav" } }));
    EXPECT_EQ (library.getSamples().getNumChildren(), before);
}

TEST_F (StoreContent, PresetListsAndEntriesByIdAndName)
{
    auto list = library.getPresetsListFor ("Lumenara Synth");
    // list is a handle on the library's own node, so the appended preset is at once visible to
    // getPreset.
    list.appendChild (juce::ValueTree ("Preset", { { "name", "Warm Pad" }, { "id", 12 } }), nullptr);

    EXPECT_EQ (library.getPresetsListFor ("Lumenara Synth"), list);
    // "Sample Player" has no separate preset list; its presets are the library's samples.
    EXPECT_EQ (library.getPresetsListFor ("Sample Player"), library.getSamples());
    // The same call takes an id or a name. Names must match in letter case too, so "warm pad"
    // finds nothing.
    EXPECT_EQ (library.getPreset ("Lumenara Synth", 12)["name"].toString(), "Warm Pad");
    EXPECT_TRUE (library.getPreset ("Lumenara Synth", "Warm Pad").isValid());
    EXPECT_FALSE (library.getPreset ("Lumenara Synth", "warm pad").isValid());

    // The entry is found by its id and takes over "pack", but "state" is not kept in the list.
    library.updatePreset ("Lumenara Synth", juce::ValueTree ("Preset", { { "id", 12 }, { "pack", "Core" }, { "state", "00" } }));
    EXPECT_EQ (list.getChild (0)["pack"].toString(), "Core");
    EXPECT_FALSE (list.getChild (0).hasProperty ("state"));

    // A price of 0 alone does not make a preset owned. Having the "dirty" property does, even when
    // its value is false: its presence counts, not its value.
    juce::ValueTree free ("Preset", { { "price", 0 } });
    EXPECT_FALSE (LibraryManager::isPresetOwned (free, 7));
    free.setProperty ("dirty", false, nullptr);
    EXPECT_TRUE (LibraryManager::isPresetOwned (free, 7));
}

} // namespace storeContentTest

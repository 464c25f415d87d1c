// What the store sells, as the library keeps it: each product's preset entries and packs,
// the store's audio clips, and who owns what.

#include "LibraryManager.h"

#include "LibraryKeys.h"

#include "framework/SfzSamplePath.h"
#include "framework/VarInt.h"
#include "framework/globals.h"
#include "online/DownloadLocation.h"
#include "presets/PresetFolders.h"
#include "presets/ToProperName.h"

namespace
{
    const juce::Identifier presetId ("preset"), stateId ("state");

    /** Keys that name local files. A reply of the service never sets them: a stored entry's
        "path" is what previews play and what deletion looks at. */
    const juce::Identifier localFileKeys[] { "path", "audioFile", "originalFile", "source" };

    // Strips a deep copy, because a ValueTree is a handle to shared data: removing keys from the
    // reply itself would change it for whoever else holds it, such as the client's cache.
    juce::ValueTree withoutLocalFiles (const juce::ValueTree& reply)
    {
        auto copy = reply.createCopy();
        for (const auto& key : localFileKeys)
            copy.removeProperty (key, nullptr);
        return copy;
    }

    bool isAudioProduct (const juce::String& product)
    {
        return product == LibraryManager::audioProduct;
    }
}

//==============================================================================
juce::StringArray LibraryManager::listPresetPacks (const juce::String& product) const
{
    // The shipped presets count too: their packs are the user's as much as downloaded ones.
    // A folder is listed under its whole name ("Vol. 2"), the name its presets are found by.
    return PresetFolders::listPacks (product);
}

juce::StringArray LibraryManager::listPresetsInPack (const juce::String& product, const juce::String& pack) const
{
    return PresetFolders::listPresetsInPack (product, pack);
}

//==============================================================================
juce::ValueTree LibraryManager::getPresetsListFor (const juce::String& product)
{
    // For the audio product the list is the samples tree itself, so getPreset and updatePreset
    // work on its clips too.
    if (isAudioProduct (product))
        return samples;

    return getPresetEntriesFor (product);
}

juce::ValueTree LibraryManager::getPresetEntriesFor (const juce::String& product)
{
    // A tree type cannot be empty: an unnamed product gets a list of its own that is not kept.
    if (product.isEmpty())
        return juce::ValueTree ("Unnamed");

    const juce::ScopedLock sl (lock);
    // The caller gets the live list, not a copy, and a product met for the first time gains an
    // empty one here. The lock covers only this lookup, so code that walks the list afterwards has
    // to hold it itself.
    return presets.getOrCreateChildWithName (product, nullptr);
}

juce::ValueTree LibraryManager::getPreset (const juce::String& product, int id)
{
    // getPresetEntriesFor takes the same lock again, which works because a juce::CriticalSection
    // can be re-entered by the thread that holds it.
    const juce::ScopedLock sl (lock);
    return getPresetsListFor (product).getChildWithProperty (LibraryKeys::id, id);
}

juce::ValueTree LibraryManager::getPreset (const juce::String& product, const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    return getPresetsListFor (product).getChildWithProperty (LibraryKeys::name, name);
}

// Merges into a preset the library already has: one without an id, or with an id the product's
// list lacks, is dropped rather than added. Keys absent from the update keep their stored values.
void LibraryManager::updatePreset (const juce::String& product, const juce::ValueTree& preset)
{
    const auto id = VarInt::property (preset, LibraryKeys::id);
    if (! id)
        return;

    const juce::ScopedLock sl (lock);

    auto entry = getPreset (product, *id);
    if (! entry.isValid())
        return;

    // The "state" key is the exception: the stored value stays, whatever the update carries.
    for (int i = 0; i < preset.getNumProperties(); ++i)
        if (const auto key = preset.getPropertyName (i); key != stateId)
            entry.setProperty (key, preset[key], nullptr);
}

//==============================================================================
juce::ValueTree LibraryManager::getPackMeta (const juce::String& product, int id)
{
    juce::ValueTree entry;
    {
        const juce::ScopedLock sl (lock);
        if (product.isNotEmpty())
            entry = packs.getOrCreateChildWithName (product, nullptr).getChildWithProperty (LibraryKeys::id, id);
    }

    // Asked for outside the lock, so the client is not called while the library is held. The
    // caller gets an invalid tree for now; the pack arrives later through routeReply and
    // updatePackMeta.
    if (! entry.isValid())
    {
        if (isAudioProduct (product))
            client.getAudioPackInfo (id);
        else
            client.getPresetPackInfo (id);
    }

    return entry;
}

// Unlike the lookup by id, this one hands back a valid entry even for an unknown pack: a
// placeholder holding only its name, which updatePackMeta replaces once a reply brings an id for
// that name.
juce::ValueTree LibraryManager::getPackMeta (const juce::String& product, const juce::String& packName)
{
    const auto properName = toProperName (packName);
    juce::ValueTree entry;
    {
        const juce::ScopedLock sl (lock);
        auto list = packs.getOrCreateChildWithName (product.isNotEmpty() ? product : juce::String ("Unnamed"), nullptr);

        // The name is tried as given, then in its proper form, so an entry stored under either
        // spelling is found before a second one is made.
        entry = list.getChildWithProperty (LibraryKeys::name, packName);
        if (! entry.isValid())
            entry = list.getChildWithProperty (LibraryKeys::name, properName);
        if (! entry.isValid())
        {
            entry = juce::ValueTree (LibraryKeys::pack, { { LibraryKeys::name, properName } });
            list.appendChild (entry, nullptr);
        }

        // From here on the entry carries the proper name, so later calls with either spelling meet
        // the same entry.
        if (packName != properName)
            entry.setProperty (LibraryKeys::name, properName, nullptr);

        // An id means the service has described the pack. Without one the entry is still a
        // placeholder, and each call asks the service again.
        if (entry.hasProperty (LibraryKeys::id))
            return entry;
    }

    if (isAudioProduct (product))
        client.getAudioPackInfo (packName);
    else
        client.getPresetPackInfo (product, packName);

    return entry;
}

// Merges one pack description into the product's list. It needs both id and name, since the entry
// is found by the first and a placeholder by the second; an empty product could not name a list.
void LibraryManager::updatePackMeta (const juce::String& product, const juce::ValueTree& reply)
{
    if (! reply.hasProperty (LibraryKeys::id) || ! reply.hasProperty (LibraryKeys::name) || product.isEmpty())
        return;

    const juce::ScopedLock sl (lock);
    auto list = packs.getOrCreateChildWithName (product, nullptr);

    // The id is tried first, so a pack that the service has renamed keeps its entry and the preset
    // names gathered under it.
    auto entry = list.getChildWithProperty (LibraryKeys::id, reply[LibraryKeys::id]);
    if (! entry.isValid())
    {
        // A pack first known by its name becomes the pack the service describes.
        if (auto byName = list.getChildWithProperty (LibraryKeys::name, reply[LibraryKeys::name]); byName.isValid())
            list.removeChild (byName, nullptr);

        entry = juce::ValueTree (LibraryKeys::pack);
        list.appendChild (entry, nullptr);
    }

    // copyPropertiesFrom also removes properties the source lacks, so a short reply merged after a
    // full one would strip the entry. That is why changeListenerCallback merges each reply once
    // and in order. Children are left alone.
    entry.copyPropertiesFrom (reply, nullptr);

    auto names = entry.getOrCreateChildWithName (LibraryKeys::presets, nullptr);
    const auto listed = reply.getChildWithName (LibraryKeys::presets);

    // The preset names are the property values; the keys do not matter. Names are only added: with
    // "Bass" stored, the values "Bass" and "Lead" add one child, "Lead", and a reply without a
    // list adds nothing.
    for (int i = 0; i < listed.getNumProperties(); ++i)
    {
        const auto name = listed[listed.getPropertyName (i)].toString();
        if (! names.getChildWithProperty (LibraryKeys::name, name).isValid())
            names.appendChild (juce::ValueTree (presetId, { { LibraryKeys::name, name } }), nullptr);
    }
}

//==============================================================================
juce::ValueTree LibraryManager::getAsset (int id)
{
    if (id == -1)
        return {};

    juce::ValueTree entry;
    {
        const juce::ScopedLock sl (lock);
        entry = samples.getChildWithProperty (LibraryKeys::id, id);
    }

    // An unknown clip is asked for and the caller gets an invalid tree meanwhile. The answer comes
    // back through routeReply, which adds it with addOrUpdateAsset.
    if (! entry.isValid())
    {
        const auto now = juce::Time::getMillisecondCounter();
        const auto asked = clipInfoAsked.find (id);
        // Limits the requests to one per id within clipInfoRetryMs, since the same missing clip
        // can be asked for many times before its reply is merged.
        if (asked == clipInfoAsked.end() || now - asked->second > clipInfoRetryMs)
        {
            clipInfoAsked[id] = now;
            client.getClipInfo (id, false, false);
        }
    }

    return entry;
}

// Finds or makes the entry of a local file. A new one has no id, only its path and the parent
// folder's name as artist: "Drums/kick.wav" gets the artist "Drums". A file that does not exist
// gives an invalid tree and adds nothing.
juce::ValueTree LibraryManager::getAssetFor (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    const juce::ScopedLock sl (lock);

    if (auto entry = samples.getChildWithProperty (LibraryKeys::path, file.getFullPathName()); entry.isValid())
        return entry;

    juce::ValueTree clip ("clip", { { LibraryKeys::path, file.getFullPathName() },
                                    { LibraryKeys::artist, file.getParentDirectory().getFileName() } });
    samples.appendChild (clip, nullptr);
    return clip;
}

// An index outside the list gives an invalid tree, as ValueTree::getChild does.
juce::ValueTree LibraryManager::getAssetNumber (int index) const
{
    const juce::ScopedLock sl (lock);
    return samples.getChild (index);
}

// Stores a clip under its id and ignores one that has none. The local file keys are dropped here,
// so callers can pass a service reply as it came.
void LibraryManager::addOrUpdateAsset (const juce::ValueTree& clip)
{
    const auto id = VarInt::property (clip, LibraryKeys::id, -1);
    if (id == -1)
        return;

    const auto stored = withoutLocalFiles (clip);
    const juce::ScopedLock sl (lock);

    auto entry = samples.getChildWithProperty (LibraryKeys::id, id);
    if (! entry.isValid())
    {
        entry = juce::ValueTree ("sample", { { LibraryKeys::id, id } });
        samples.appendChild (entry, nullptr);
    }

    // Replaces the contents of the node rather than the node, so a tree that getAsset returned
    // earlier shows the new data. The node keeps its own type.
    entry.copyPropertiesAndChildrenFrom (stored, nullptr);
}

// For a clip already held only the flag changes, and whatever else the argument carries is
// ignored. An unknown clip is added through addOrUpdateAsset, already marked.
void LibraryManager::markClipOwned (const juce::ValueTree& clip)
{
    const auto id = VarInt::property (clip, LibraryKeys::id, -1);
    if (id == -1)
        return;

    {
        const juce::ScopedLock sl (lock);
        if (auto entry = samples.getChildWithProperty (LibraryKeys::id, id); entry.isValid())
        {
            entry.setProperty (LibraryKeys::owned, 1, nullptr);
            return;
        }
    }

    // The flag goes on a copy, so the caller's tree stays as it was.
    auto owned = clip.createCopy();
    owned.setProperty (LibraryKeys::owned, 1, nullptr);
    addOrUpdateAsset (owned);
}

// Files a clip by its local path instead of its id, so a clip that ends up without a path is not
// kept.
void LibraryManager::addOrUpdateClip (const juce::ValueTree& clip)
{
    auto copy = clip.createCopy();

    if (copy.hasProperty (LibraryKeys::previewLink) || copy.hasProperty (LibraryKeys::downloadLink))
    {
        // A clip with the store's links came from the service: its file is where its download
        // landed, whatever local path it names itself.
        copy = withoutLocalFiles (copy);

        // With both links present the preview link decides which local file the entry points to.
        const auto link = copy.hasProperty (LibraryKeys::previewLink) ? copy[LibraryKeys::previewLink] : copy[LibraryKeys::downloadLink];
        const auto local = DownloadLocation::forAddress (juce::URL (link.toString()));

        // A store clip whose download is not on disk is left out, as its entry would name no file.
        if (local == juce::File() || ! local.existsAsFile())
            return;

        copy.setProperty (LibraryKeys::path, local.getFullPathName(), nullptr);
    }

    if (! copy.hasProperty (LibraryKeys::path))
        return;

    // The path is stored in the same cleaned form it is looked up by, so filing the same clip
    // again finds its entry.
    const auto key = cleanFilePath (copy[LibraryKeys::path].toString());
    copy.setProperty (LibraryKeys::path, key, nullptr);

    const juce::ScopedLock sl (lock);

    // A length of 60 or more goes to tracks, less to samples: 59.9 is a sample and 60 a track. A
    // clip without a length counts as 0 and lands in samples.
    auto& list = (float) copy.getProperty (LibraryKeys::length, 0.0f) >= 60.0f ? tracks : samples;

    if (auto entry = list.getChildWithProperty (LibraryKeys::path, key); entry.isValid())
    {
        // Merged key by key, so stored values that the clip does not mention survive.
        for (int i = 0; i < copy.getNumProperties(); ++i)
        {
            const auto name = copy.getPropertyName (i);
            entry.setProperty (name, copy[name], nullptr);
        }
    }
    else
    {
        list.appendChild (copy, nullptr);
    }
}

bool LibraryManager::isClipOwned (int id)
{
    // Only what the library holds: ownership is asked often (views ask on every change), and
    // asking the service each time for a clip it does not know would never end.
    const juce::ScopedLock sl (lock);
    // An unknown id gives an invalid tree, whose property reads as the default, so the clip counts
    // as not owned.
    return id != -1 && (bool) samples.getChildWithProperty (LibraryKeys::id, id).getProperty (LibraryKeys::owned, false);
}

// Tries several grounds for ownership in turn, and the first that holds is enough. A missing price
// reads as 1, so a preset is free only when its price is given as 0.
bool LibraryManager::isPresetOwned (const juce::ValueTree& preset, int userId)
{
    // A preset that was never edited ("dirty" false; absent counts as edited) is owned when it
    // is free or part of the core set.
    if (! (bool) preset.getProperty ("dirty", true))
        if (VarInt::property (preset, "price", 1) == 0 || preset["pack"].toString() == "Core")
            return true;

    if ((bool) preset.getProperty ("owned", false))
        return true;

    const auto asset = preset.getChildWithName ("asset");
    if ((bool) asset.getProperty ("owned", false))
        return true;

    // The last ground is having produced the asset. A missing producer reads as -11, so a userId
    // of -1 is not taken for the producer of a preset without an asset.
    return VarInt::property (asset, "producer_id", -11) == userId;
}

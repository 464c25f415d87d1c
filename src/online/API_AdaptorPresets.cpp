// Presets and preset packs on the store.

#include "API_Adaptor.h"

#include "DownloadLocation.h"
#include "ServiceEndpoint.h"

#include "framework/MySharedData.h"
#include "framework/VarInt.h"
#include "framework/globals.h"
#include "presets/ToProperName.h"

namespace
{
    constexpr int addToPackTimeoutMs = 4000;

    /** Every property with a name and a value, except those the caller keeps back. */
    template <typename Skip>
    juce::URL withProperties (juce::URL url, const juce::ValueTree& tree, Skip&& skip)
    {
        // Covers the properties of the tree itself and does not visit its children, which is why
        // uploadPreset adds the asset's id separately. withParameter returns a copy, so its result
        // has to be assigned back.
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i).toString();
            const auto value = tree[tree.getPropertyName (i)].toString();

            // With uploadPreset's filter, the properties name "Bass", tag "" and state "x" add
            // name=Bass alone: tag is empty and state is kept back.
            if (name.isNotEmpty() && value.isNotEmpty() && ! skip (name))
                url = url.withParameter (name, value);
        }

        return url;
    }
}

API_Adaptor::Response API_Adaptor::getPreset (const juce::String& productName, const juce::String& presetName, bool synchronous)
{
    const juce::String path ("presets/get_preset/");
    if (refuseWithoutService (path + ": " + presetName + " of " + productName))
        return {};

    auto url = ServiceEndpoint::forPath (path)
                   .withParameter ("preset_name", presetName)
                   .withParameter ("product_name", productName);

    // Without a real email the request still goes out, just without user_email.
    if (const auto email = userEmail(); isRealEmail (email))
        url = url.withParameter ("user_email", email);

    return makeAPICall (url, synchronous);
}

API_Adaptor::Response API_Adaptor::getPreset (int presetId, bool synchronous)
{
    const juce::String path ("presets/get_preset/");
    if (refuseWithoutService (path + ": preset " + juce::String (presetId)))
        return {};

    auto url = ServiceEndpoint::forPath (path).withParameter ("preset_id", juce::String (presetId));

    if (const auto email = userEmail(); isRealEmail (email))
        url = url.withParameter ("user_email", email);

    return makeAPICall (url, synchronous);
}

juce::ValueTree API_Adaptor::uploadPreset (juce::ValueTree preset, const juce::File& presetFile, bool synchronous)
{
    const juce::String path ("presets/upload_preset/");
    const auto what = path + ": " + preset["preset_name"].toString() + " (" + presetFile.getFileName() + ")";

    if (! presetFile.existsAsFile())
    {
        recordFailure (what, presetFile.getFullPathName() + " does not exist");
        return {};
    }

    if (refuseWithoutService (what))
        return {};

    // A ValueTree refers to shared data, so this changes the caller's own preset and notifies its
    // listeners, with no undo. It comes after the two early returns, so a refused upload leaves
    // the tree alone, and before withProperties, which carries the value into the address. Version
    // 1.5 is written "1.50".
    preset.setProperty ("product_version", juce::String (MySharedData::getCurrentProductVersion(), 2), nullptr);

    auto url = withProperties (ServiceEndpoint::forPath (path), preset, [] (const juce::String& name)
    {
        return name.equalsIgnoreCase ("state") || name.equalsIgnoreCase ("owned");
    });

    const auto asset = preset.getChildWithName ("asset");
    // The first part of the if runs before isValid() is tested, so VarInt::property is also called
    // when there is no asset child. An asset with id 12 adds asset_id=12; one without an id falls
    // back to -1 and adds nothing.
    if (const auto assetId = VarInt::property (asset, "id", -1); asset.isValid() && assetId != -1)
        url = url.withParameter ("asset_id", juce::String (assetId));

    // As in uploadAudio, the file is read when the request is sent, so a queued upload needs
    // presetFile to stay until then.
    url = url.withFileToUpload ("preset_file", presetFile, "txt")
             .withParameter ("user_email", userEmail());

    const auto reply = makeAPICall (url, synchronous);
    // The conditional binds last: the tree comes back when all three tests hold. A queued upload
    // therefore returns an invalid tree even when nothing went wrong, and so does a synchronous
    // one whose reply carries no address.
    return synchronous && ! reply.failed() && ! reply.url.isEmpty() ? reply.tree : juce::ValueTree();
}

// Sends the properties alone, without a preset file, and leaves the caller's tree unchanged.
// Unlike uploadPreset it does not set product_version, so that goes out as the tree holds it.
API_Adaptor::Response API_Adaptor::updatePreset (int presetId, const juce::ValueTree& preset, bool synchronous)
{
    const juce::String path ("presets/update/");
    if (refuseWithoutService (path + ": preset " + juce::String (presetId)))
        return {};

    auto url = ServiceEndpoint::forPath (path).withParameter ("preset_id", juce::String (presetId));

    if (const auto email = userEmail(); isRealEmail (email))
        url = url.withParameter ("user_email", email);

    url = withProperties (url, preset, [] (const juce::String& name)
    {
        return name == "state" || name.equalsIgnoreCase ("owned");
    });

    return makeAPICall (url, synchronous);
}

void API_Adaptor::setPresetPurchased (int presetId)
{
    const juce::String path ("presets/KZ_asset_purchased/");
    if (! refuseWithoutService (path + ": preset " + juce::String (presetId)))
        addRequest (ServiceEndpoint::forPath (path)
                        .withParameter ("user_id", juce::String (userId()))
                        .withParameter ("id", juce::String (presetId)));
}

// Has no queued mode: it waits up to addToPackTimeoutMs on the calling thread and returns no
// outcome.
void API_Adaptor::addPresetToPack (int presetId, int packId)
{
    const juce::String path ("presets/add_preset_to_pack/");
    const auto what = path + ": preset " + juce::String (presetId) + " to pack " + juce::String (packId);
    if (refuseWithoutService (what))
        return;

    const auto exchange = post (ServiceEndpoint::forPath (path)
                                    .withParameter ("preset_id", juce::String (presetId))
                                    .withParameter ("pack_id", juce::String (packId)),
                                addToPackTimeoutMs);
    treeFrom (exchange, "response", what);
}

void API_Adaptor::getPresetPackInfo (int packId)
{
    const juce::String path ("presets/get_pack/");
    if (! refuseWithoutService (path + ": pack " + juce::String (packId)))
        addRequest (ServiceEndpoint::forPath (path).withParameter ("id", juce::String (packId)));
}

void API_Adaptor::getPresetPackInfo (const juce::String& productName, const juce::String& packName)
{
    const juce::String path ("presets/get_pack/");
    if (! refuseWithoutService (path + ": " + packName + " of " + productName))
        addRequest (ServiceEndpoint::forPath (path)
                        .withParameter ("product_name", productName)
                        .withParameter ("pack_name", packName));
}

void API_Adaptor::getPackImage (int packId)
{
    const juce::String path ("presets/get_pack_image/");
    // The local file is derived from the address, pack id included, and a file that already exists
    // there is not fetched again.
    if (! refuseWithoutService (path + ": pack " + juce::String (packId)))
        download (ServiceEndpoint::forPath (path).withParameter ("id", juce::String (packId)));
}

void API_Adaptor::downloadPreset (const juce::String& presetName, const juce::String& productName, const juce::String& packName)
{
    const juce::String path ("presets/download_preset/");
    const auto what = path + ": " + presetName + " of " + productName + (packName.isNotEmpty() ? " in " + packName : juce::String());

    if (refuseWithoutService (what))
        return;

    // Both the request and the local path use these adjusted names, while the description above
    // keeps the ones the caller gave.
    const auto product = withoutMakerPrefix (productName);
    const auto name = toProperName (presetName);

    // The names come from the caller or from a service reply: each must be usable as a file
    // name as it is, or nothing is fetched.
    if (! DownloadLocation::isFileSafe (product) || ! DownloadLocation::isFileSafe (name + ".fx")
        || (packName.isNotEmpty() && ! DownloadLocation::isFileSafe (packName)))
    {
        recordFailure (what, "the names are not safe as file names");
        return;
    }

    // getChildFile follows absolute paths and "..", which could lead out of the Presets folder, so
    // the check above must stay ahead of this.
    auto folder = SharedFolders::getUserFolder ("Presets").getChildFile (product);
    if (packName.isNotEmpty())
        folder = folder.getChildFile (packName);

    // packName shapes the local folder and is not part of the address. addDownload does nothing
    // when the .fx file exists, so a preset already on disk is not overwritten; to fetch it anew,
    // the file has to be removed first.
    addDownload (ServiceEndpoint::forPath (path)
                     .withParameter ("preset_name", name)
                     .withParameter ("product_name", product),
                 folder.getChildFile (name + ".fx"));
}

// The library's service client: its replies merged into the catalogue, archives installed,
// searches, file downloads and whole-pack downloads.

#include "LibraryManager.h"

#include "LibraryKeys.h"

#include "framework/MidiLearner.h"
#include "framework/VarInt.h"
#include "framework/globals.h"
#include "online/ContentPackInstaller.h"
#include "online/ServiceEndpoint.h"

namespace
{
    const juce::Identifier clipId ("clip_id"), tempoId ("tempo");

    bool isReplyOf (const API_Adaptor::Response& reply, const char* endpointPath)
    {
        return reply.url.toString (false) == ServiceEndpoint::forPath (endpointPath).toString (false);
    }

    juce::String fieldOf (const juce::URL& url, const juce::String& name)
    {
        const auto index = url.getParameterNames().indexOf (name);
        return index >= 0 ? url.getParameterValues()[index] : juce::String();
    }
}

void LibraryManager::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &client)
    {
        sendChangeMessage();
        return;
    }

    // Replies stay in the client's cache until they age out and come again with every message
    // meanwhile: each is merged once, in the order they came, so that an older reply (a pack
    // list naming a pack by id and name alone) never undoes what a newer one brought.
    auto newest = lastRoutedReply;
    bool changed = false;

    for (const auto& reply : client.getResponsesToConsume())
    {
        if (reply.serial <= lastRoutedReply)
            continue;

        newest = juce::jmax (newest, reply.serial);
        changed = routeReply (reply) || changed;
    }

    lastRoutedReply = newest;
    if (changed)
        sendChangeMessage();
}

bool LibraryManager::routeReply (const API_Adaptor::Response& reply)
{
    if (reply.isFileDownload())
    {
        installArchive (reply);
        return true;
    }

    const auto& tree = reply.tree;

    if (isReplyOf (reply, "clip/get_pack_info/"))
    {
        updatePackMeta (audioProduct, tree);
    }
    else if (isReplyOf (reply, "presets/get_pack/"))
    {
        if (tree.hasProperty (LibraryKeys::plugin))
            updatePackMeta (tree[LibraryKeys::plugin].toString(), tree);
    }
    else if (isReplyOf (reply, "presets/list_packs/"))
    {
        const auto product = fieldOf (reply.url, "product");
        if (product.isEmpty())
            return false;

        for (const auto& pack : tree.getChildWithName (LibraryKeys::packs))
            updatePackMeta (product, pack);
    }
    else if (isReplyOf (reply, "clip/get_audio_info/"))
    {
        // The answer to getAsset: a clip the library did not know becomes its asset. (The reply
        // stays cached a while and comes again with every message meanwhile.)
        const auto id = VarInt::property (tree, LibraryKeys::id, -1);
        bool known = false;
        {
            const juce::ScopedLock sl (lock);
            known = samples.getChildWithProperty (LibraryKeys::id, id).isValid();
        }

        if (! reply.failed() && ! tree.hasProperty ("error_message") && id > 0 && ! known)
            addOrUpdateAsset (tree);
    }
    else if (isReplyOf (reply, "clip/purchase/"))
    {
        if (const auto id = VarInt::property (tree, clipId))
        {
            if (auto asset = getAsset (*id); asset.isValid())
            {
                const juce::ScopedLock sl (lock);
                asset.setProperty (LibraryKeys::owned, 1, nullptr);
            }
        }
    }

    return true;
}

void LibraryManager::installArchive (const API_Adaptor::Response& reply)
{
    const auto path = reply.text;
    const auto downloads = SharedFolders::getUserFolder ("Downloads");

    if (juce::File::isAbsolutePath (path))
    {
        const juce::File archive (path);

        if (archive.getFileExtension() == ".zip" && archive.existsAsFile())
        {
            const auto result = ContentPackInstaller (SharedFolders::getUserRoot()).install (archive);

            if (result.failed())
                juce::Logger::writeToLog ("Install of " + archive.getFileName() + " failed: " + result.getErrorMessage());

            displayMessageWindow (result.wasOk() ? "New Presets Installed" : "Install Failed");

            // Downloads land in the Downloads folder; nothing outside it is removed from here.
            if (archive.isAChildOf (downloads))
                archive.deleteFile();

            client.removeResponse (reply);
        }
    }

    client.removeOldResponses();
}

//==============================================================================
juce::ValueTree LibraryManager::searchAudio (const SearchParameters& parameters)
{
    if (! parameters.searchLibrary)
        return {};

    juce::ValueTree results ("results");
    const auto& text = parameters.searchText;

    const juce::ScopedLock sl (lock);

    for (const auto& list : { samples, tracks })
    {
        for (const auto& entry : list)
        {
            const auto matches = entry[LibraryKeys::title].toString().containsIgnoreCase (text)
                              || entry[LibraryKeys::artist].toString().containsIgnoreCase (text)
                              || entry[LibraryKeys::album].toString().containsIgnoreCase (text)
                              || entry[tempoId].toString().containsIgnoreCase (text);
            if (! matches)
                continue;

            results.appendChild (entry.createCopy(), nullptr);
            searchResults.appendChild (entry.createCopy(), nullptr);
        }
    }

    return results;
}

void LibraryManager::searchOnline (const SearchParameters& parameters)
{
    if (parameters.searchOnline)
        client.searchAudio (parameters);
}

juce::ValueTree LibraryManager::searchForPlugs (const SearchParameters&) const
{
    return juce::ValueTree ("results");
}

void LibraryManager::downloadFile (const juce::URL& url)
{
    if (juce::URL::isProbablyAWebsiteURL (url.toString (false)))
        client.download (url);
}

//==============================================================================
void LibraryManager::downloadPack (const juce::String& product, int packId)
{
    packDownloader->cancel();

    if (product.isEmpty())
        return;

    const auto pack = getPackMeta (product, packId);
    client.getPresetPackInfo (product, pack[LibraryKeys::name].toString());

    if (! pack.isValid())
        return;

    juce::ValueTree copy;
    {
        const juce::ScopedLock sl (lock);
        copy = pack.createCopy();
    }

    // A pack known only from a pack list carries no product of its own: it is the one asked for.
    if (copy[LibraryKeys::plugin].toString().isEmpty())
        copy.setProperty (LibraryKeys::plugin, product, nullptr);

    packDownloader->start (copy);
}

bool LibraryManager::isDownloadingPack (int packId) const
{
    return packDownloader->isDownloading (packId);
}

void LibraryManager::cancelPackDownload()
{
    packDownloader->cancel();
    packDownloader->waitUntilDone (1000);
}

float LibraryManager::getPackDLProgress() const
{
    return packDownloader->getProgress();
}

// Audio clips and audio packs on the store.

#include "API_Adaptor.h"

#include "ServiceEndpoint.h"

#include "presets/ToProperName.h"

namespace
{
    constexpr int clipInfoTimeoutMs = 3000;
    constexpr int lookupByNameTimeoutMs = 20000;
    constexpr int lookupByIdTimeoutMs = 10000;
    constexpr int audioUploadTimeoutMs = 40000;
    constexpr int thumbUploadTimeoutMs = 20000;

    // Shared by the clip lookups below. It is built during static initialisation, so static
    // initialisers in other files must not call them.
    const juce::String clipInfoPath ("clip/get_audio_info/");

    // Wording for failure descriptions, not for the address: "Drums" gives " in Drums", an empty
    // pack gives nothing.
    juce::String inPack (const juce::String& pack)
    {
        return pack.isNotEmpty() ? " in " + pack : juce::String();
    }
}

void API_Adaptor::getAudioPackInfo (int packId)
{
    const juce::String path ("clip/get_pack_info/");
    if (! refuseWithoutService (path + ": pack " + juce::String (packId)))
        addRequest (ServiceEndpoint::forPath (path).withParameter ("id", juce::String (packId)));
}

void API_Adaptor::getAudioPackInfo (const juce::String& packName)
{
    const juce::String path ("clip/get_pack_info/");
    if (! refuseWithoutService (path + ": " + packName))
        addRequest (ServiceEndpoint::forPath (path).withParameter ("name", packName));
}

juce::ValueTree API_Adaptor::getClipInfo (int clipId, bool synchronous, bool owned)
{
    if (clipId < 1)
        return {};

    // This text goes along as the request's description: clip 7 gives "clip/get_audio_info/: clip
    // 7", without the email that the address may hold.
    const auto what = clipInfoPath + ": clip " + juce::String (clipId);
    if (refuseWithoutService (what))
        return {};

    auto url = ServiceEndpoint::forPath (clipInfoPath).withParameter ("id", juce::String (clipId));
    if (owned)
        url = url.withParameter ("owned", "1");
    // userEmail() is read once, so the value tested is the value sent.
    if (const auto email = userEmail(); email.isNotEmpty())
        url = url.withParameter ("email", email);

    if (! synchronous)
    {
        addRequest (url, apiCall, {}, what);
        return {};
    }

    // The caller gets this request's own reply: the newest in the cache may be another's,
    // stored by the worker meanwhile.
    const auto reply = storeReply (url, post (url, clipInfoTimeoutMs), what);
    return reply.failed() ? juce::ValueTree() : reply.tree;
}

juce::ValueTree API_Adaptor::getClipInfoForFilename (const juce::String& fileName, bool synchronous, const juce::String& packName)
{
    if (fileName.isEmpty())
        return {};

    const auto what = clipInfoPath + ": " + fileName + inPack (packName);
    if (refuseWithoutService (what))
        return {};

    auto url = ServiceEndpoint::forPath (clipInfoPath);
    if (packName.isNotEmpty())
        url = url.withParameter ("pack", packName);
    if (hasUserEmail())
        url = url.withParameter ("email", userEmail());

    // Characters outside this list are removed, not replaced: "Kick#1 (Wet).wav" is sent as "Kick1
    // Wet.wav". The description above keeps the name as given.
    url = url.withParameter ("filename", fileName.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_:/=+- ."));

    if (! synchronous)
    {
        addRequest (url, apiCall, {}, what);
        return {};
    }

    const auto reply = storeReply (url, post (url, clipInfoTimeoutMs), what);
    // Sent after storeReply, so a listener that looks for the stored reply finds it there, and
    // sent for a failed reply as well. getClipInfo sends nothing at this point.
    sendChangeMessage();
    return reply.failed() ? juce::ValueTree() : reply.tree;
}

void API_Adaptor::setClipPurchased (int clipId)
{
    const juce::String path ("audioclip/set_audio_owned/");
    if (! refuseWithoutService (path + ": clip " + juce::String (clipId)))
        addRequest (ServiceEndpoint::forPath (path)
                        .withParameter ("email", userEmail())
                        .withParameter ("clip_id", juce::String (clipId)));
}

juce::ValueTree API_Adaptor::uploadAudio (const juce::File& audioFile, const juce::String& packName, bool synchronous)
{
    const juce::String path ("clip/upload_audio/");
    const auto what = path + ": " + audioFile.getFileName() + inPack (packName);

    // The limit is inclusive: a file of exactly maxAudioUploadBytes passes. The file is checked
    // before the service, so a missing or oversized one is recorded even when no service is
    // available.
    if (! audioFile.existsAsFile() || audioFile.getSize() > maxAudioUploadBytes)
    {
        recordFailure (what, audioFile.getFullPathName() + (audioFile.existsAsFile() ? " is too large to upload" : " does not exist"));
        return {};
    }

    if (refuseWithoutService (what))
        return {};

    const auto user = userId();
    if (user == -1)
    {
        recordFailure (what, "nobody is signed in");
        return {};
    }

    auto url = ServiceEndpoint::forPath (path)
                   .withParameter ("user_id", juce::String (user))
                   .withParameter ("title", toProperName (audioFile.getFileNameWithoutExtension()));
    if (packName.isNotEmpty())
        url = url.withParameter ("pack", packName);
    // The address refers to the file and does not hold its bytes; JUCE reads them when the request
    // is sent. For a queued upload the file must therefore stay in place, unchanged, until then.
    url = url.withFileToUpload ("audio_file", audioFile, "audio/wav");

    if (! synchronous)
    {
        addRequest (url, fileUpload, {}, what);
        return {};
    }

    auto reply = responseFrom (url, post (url, audioUploadTimeoutMs));
    if (reply.failed())
        recordFailure (what, reply.error);

    // store is given the reply whether it failed or not. Its result is assigned back, so reply can
    // be read again after the move.
    reply = store (std::move (reply));
    return reply.failed() ? juce::ValueTree() : reply.tree;
}

void API_Adaptor::uploadAudioThumb (int clipId, const juce::File& imageFile, bool synchronous)
{
    const juce::String path ("clip/set_audio_thumbnail/");
    const auto what = path + ": clip " + juce::String (clipId) + " (" + imageFile.getFileName() + ")";

    if (! imageFile.existsAsFile() || imageFile.getSize() > maxThumbUploadBytes)
    {
        recordFailure (what, imageFile.getFullPathName() + (imageFile.existsAsFile() ? " is too large to upload" : " does not exist"));
        return;
    }

    if (refuseWithoutService (what))
        return;

    const auto url = ServiceEndpoint::forPath (path)
                         .withParameter ("id", juce::String (clipId))
                         .withFileToUpload ("thumb_file", imageFile, "image/png");

    // Neither path tells the caller the outcome; the synchronous one differs in waiting up to
    // thumbUploadTimeoutMs before it returns.
    if (synchronous)
        treeFrom (post (url, thumbUploadTimeoutMs), "response", what);
    else
        addRequest (url, fileUpload, {}, what);
}

//==============================================================================
void API_Adaptor::lookUpAndDownloadClip (const juce::URL& lookup, int timeoutMs, const juce::String& what)
{
    // The lookup blocks the calling thread; the file itself is fetched later, through download.
    const auto clip = treeFrom (post (lookup, timeoutMs), "resp", what);

    // A reply with both links gives download_link. One with preview_link alone gives the preview,
    // so the file fetched may be a preview and not the full clip.
    juce::String link;
    if (clip.hasProperty ("download_link"))
        link = clip["download_link"].toString();
    else if (clip.hasProperty ("preview_link"))
        link = clip["preview_link"].toString();

    if (link.isEmpty())
    {
        // Recorded for a reply that did arrive but holds no link. An invalid tree means there was
        // no usable reply at all, and this message would be misleading there.
        if (clip.isValid())
            recordFailure (what, "the service knows no link for it");
        return;
    }

    // By name and by number the clip lands in its link's own local file.
    download (juce::URL (link));
}

// Works in two steps: a blocking lookup of the clip's link, for up to lookupByNameTimeoutMs, then
// a queued download. Call it from a thread that can afford a 20-second wait.
void API_Adaptor::downloadAudio (const juce::String& fileName, const juce::String& packName)
{
    if (fileName.isEmpty())
        return;

    const auto what = clipInfoPath + ": " + fileName + inPack (packName);
    if (refuseWithoutService (what))
        return;

    auto url = ServiceEndpoint::forPath (clipInfoPath);
    if (packName.isNotEmpty())
        url = url.withParameter ("pack", packName);
    // The name goes out unfiltered as "file", while getClipInfoForFilename sends a filtered one as
    // "filename".
    url = url.withParameter ("file", fileName);
    if (const auto email = userEmail(); email.isNotEmpty())
        url = url.withParameter ("email", email);

    lookUpAndDownloadClip (url, lookupByNameTimeoutMs, what);
}

void API_Adaptor::downloadAudio (int clipId, const juce::String& packName, bool owned)
{
    if (clipId == -1)
        return;

    const auto what = clipInfoPath + ": clip " + juce::String (clipId) + inPack (packName);
    if (refuseWithoutService (what))
        return;

    auto url = ServiceEndpoint::forPath (clipInfoPath).withParameter ("id", juce::String (clipId));
    if (hasUserEmail())
        url = url.withParameter ("email", userEmail());
    if (packName.isNotEmpty())
        url = url.withParameter ("pack", packName);
    if (owned)
        url = url.withParameter ("owned", "1");

    // Ids get 10 seconds for the lookup where names get 20. After that both overloads run the same
    // code, so a change to the choice of link affects both.
    lookUpAndDownloadClip (url, lookupByIdTimeoutMs, what);
}

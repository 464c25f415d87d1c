// How audio gets into the clip player (a file, the dialog, a library node, a buffer, a
// download), what it records about the clip in its preset metadata, store ownership
// of previews and full clips, and the replies of its service client.

#include "SamplePlayer.h"

#include "LoopRecordHelper.h"
#include "SamplePlayerEffectsHost.h"
#include "ScannerPresetUploader.h"
#include "framework/AudioFileOpener.h"
#include "framework/FileLoop.h"
#include "framework/globals.h"
#include "library/LibraryManager.h"
#include "presets/BrowserShared.h"

namespace SamplePlayerLoadingDetail
{
    const juce::String nameCharacters { "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_" };

    // A name stem ending in "_p" is the one sign of a store preview used here: "kick_p.ogg" is a
    // preview, "kick.ogg" is not. An empty File gives false, so a player without a file does not
    // count as holding a preview.
    bool isPreview (const juce::File& f)
    {
        return f != juce::File() && f.getFileNameWithoutExtension().endsWith ("_p");
    }

    /** A reader's metadata key as a property name: letters, digits and "_" only, and never
        starting with a digit (an attribute name in a preset file must not). */
    juce::String propertyNameFor (const juce::String& key)
    {
        // "Key-1 a" becomes "Key1a" and "1st" becomes "_1st". A key with none of the allowed
        // characters gives an empty name, which callers have to skip.
        auto name = key.retainCharacters (nameCharacters);
        if (name.isNotEmpty() && juce::CharacterFunctions::isDigit (name[0]))
            name = "_" + name;
        return name;
    }
}

//==============================================================================
void SamplePlayer::loadAudio (const juce::File& chosen)
{
    // A cancelled file dialog hands over an empty File, so this must leave the player as it is.
    if (chosen == juce::File())
        return;

    setDirty (true);

    if (chosen == clip->getLoadedFile())
        return;

    // The name recorded in the metadata says which clip the current state belongs to. A different
    // name clears that state first, so cues, tempo and tags of one clip do not stay on the next; a
    // matching name keeps them.
    auto known = metaTree["filename"].toString();
    if (known.isEmpty())
        known = getAssetFile().getFullPathName();
    if (known.isNotEmpty() && known != chosen.getFileNameWithoutExtension())
        clear();

    auto file = chosen;

    // The full clip beside a store preview is the user's: it plays instead.
    if (SamplePlayerLoadingDetail::isPreview (file))
    {
        // Drops the two characters of "_p", so "kick_p" looks for "kick.wav", "kick.aif" and so on
        // in the same folder. The search does not stop at a hit: with several siblings the last
        // extension in the list wins.
        const auto base = file.getFileNameWithoutExtension().dropLastCharacters (2);
        for (auto* extension : { ".wav", ".aif", ".aiff", ".flac" })
        {
            const auto sibling = file.getSiblingFile (base + extension);
            if (sibling.existsAsFile())
            {
                file = sibling;
                setPresetOwned (true);
            }
        }
    }

    // The cues, pan and slice trigger go back to their defaults before the load. What depends on
    // the loaded clip is done later by loadClipFinished(), when the clip broadcasts its change.
    resetSampler();
    clip->loadFileToClip (file, false);
}

// Looks for a local file first, "audioFile" before "path", and turns to a link only if neither
// exists on disk. A download leaves this method without a file; API_DownloadFinished() carries on
// from there.
void SamplePlayer::loadAudio (juce::ValueTree node)
{
    if (! node.isValid())
        return;

    auto existing = [] (const juce::var& path)
    {
        const auto text = path.toString();
        // The text is tested for being absolute first, because juce::File must not be built from a
        // relative path.
        return juce::File::isAbsolutePath (text) && juce::File (text).existsAsFile() ? juce::File (text) : juce::File();
    };

    auto file = existing (node["audioFile"]);
    if (file == juce::File())
        file = existing (node["path"]);

    const auto fetch = [this, &file] (const juce::String& link)
    {
        const juce::URL url (link);
        // A link fetched before is served from its local copy. Only otherwise does a download
        // start, and then the captured file stays empty.
        const auto local = BrowserShared::getLocalFileForDownload (url);
        if (local != juce::File() && local.existsAsFile())
            file = local;
        else
            apiAdaptor.download (url);
    };

    // The preview link is considered only when the node has no "download_link" property at all.
    if (file == juce::File() && node.hasProperty ("download_link"))
        fetch (node["download_link"].toString());
    else if (file == juce::File() && node.hasProperty ("preview_link"))
        fetch (node["preview_link"].toString());

    if (file != juce::File())
        loadAudio (file);
}

// Takes audio from memory in place of what the clip held. Unlike the file route it does not call
// resetSampler(), so this call leaves the cues and pan alone.
void SamplePlayer::loadAudio (const juce::AudioBuffer<float>& audio)
{
    setDirty (true);
    clip->clear();
    clip->setBuffer (audio);
    clip->refreshFullRMS();
}

// The chooser is kept in a member because the dialog runs asynchronously and must outlive this
// call. The callback holds only a weak reference, since the player can be deleted while the dialog
// is open.
void SamplePlayer::triggerLoadDialog()
{
    fileChooser = std::make_unique<juce::FileChooser> ("Load Audio", juce::File(), "*.wav;*.aif;*.aiff;*.mp3;*.flac;*.ogg", true);

    const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                     | juce::FileBrowserComponent::canSelectDirectories;

    fileChooser->launchAsync (flags, [weak = juce::WeakReference<InternalPlugin> (this)] (const juce::FileChooser& chooser)
    {
        if (auto* player = dynamic_cast<SamplePlayer*> (weak.get()))
            player->loadAudio (chooser.getResult());
    });
}

void SamplePlayer::scanAndUploadPresets()
{
    // Assigning a new scanner destroys the old one, so a scan that is still running is left to
    // finish and the request is dropped.
    if (scanner != nullptr && scanner->isThreadRunning())
        return;

    scanner = std::make_unique<ScannerPresetUploader> (*this);
    scanner->startThread();
}

//==============================================================================
void SamplePlayer::loadClipFinished()
{
    // Reached from the clip's change broadcast, which also comes at times when there is nothing to
    // finish: while recording, or when the clip has no file behind it.
    if (! clipReady() || isRecording())
        return;

    const auto file = clip->getLoadedFile();
    if (file == juce::File())
        return;

    // This comes first because it makes sure metaTree exists before the library and the service
    // client add to it.
    createBasicMetaData();

    if (getPlayMode() == Loop)
        setToLikelyLoopLength ((double) clipLength());

    if (const auto item = sharedData->getLibrary().getItemWithPath (file.getFullPathName()); item.isValid())
        addAssetMetaData (item, false);

    refreshAssetMeta (false);

    if (file.existsAsFile())
    {
        // The limit is one minute in frames, 2,880,000 at 48 kHz. Longer clips lose the sync lock
        // in every mode; shorter ones gain it only in Loop mode and otherwise keep their setting.
        if ((double) clipLength() > 60.0 * sharedData->getSampleRate())
            setParam (syncLockParam, 0.0f);
        else if (getPlayMode() == Loop)
            setParam (syncLockParam, 1.0f);

        refreshMode();
        checkOwnership();
        sendChangeMessage();
    }
}

// Opens the file a second time to read its tags and frame count. If that fails, the metadata stays
// as it was.
void SamplePlayer::createBasicMetaData()
{
    const auto file = clip->getLoadedFile();
    if (file == juce::File())
        return;

    AudioFileOpener::Opened opened;
    if (AudioFileOpener::open (file, opened).failed())
        return;

    const auto& reader = opened.reader;

    using namespace SamplePlayerLoadingDetail;
    // "My Loop 01" is recorded as "MyLoop01", the form in which the name serves as the key for the
    // preset's metadata.
    const auto name = juce::File::createLegalFileName (file.getFileNameWithoutExtension()).retainCharacters (nameCharacters);
    juce::String title = name, artist = "Unknown", album;

    // Metadata that is already there is added to, not replaced; only a player without any looks it
    // up by name.
    if (! metaTree.isValid())
        metaTree = getMetaForPreset (name);

    const auto& tags = reader->metadataValues;
    if (tags.size() > 0)
    {
        // These are the ID3 frames for title, artist and album. A file with tags but without
        // "TPE1" gets the artist "unknown"; one with no tags at all keeps the defaults set above.
        title = tags.getValue ("TIT2", name);
        artist = tags.getValue ("TPE1", "unknown");
        album = tags.getValue ("TALB", "unknown");

        for (const auto& key : tags.getAllKeys())
            if (const auto property = propertyNameFor (key); property.isNotEmpty())
                metaTree.setProperty (property, tags.getValue (property, {}), nullptr);
    }

    // The file's frames at its own rate: counted at the working rate, a second at 22.05 kHz
    // lasted 0.46 s at 48 kHz.
    const auto seconds = (double) opened.frames / reader->sampleRate;

    // Written after the tags, so that a tag reduced to a name such as "title" or "length" cannot
    // replace these values.
    metaTree.setProperty ("filename", name, nullptr);
    metaTree.setProperty ("path", file.getFullPathName(), nullptr);
    metaTree.setProperty ("title", title, nullptr);
    metaTree.setProperty ("artist", artist, nullptr);
    metaTree.setProperty ("album", album, nullptr);
    metaTree.setProperty ("duration", seconds, nullptr);
    metaTree.setProperty ("length", seconds, nullptr);

    // The end as the sampler takes it, the first frame after the loop.
    if (const auto loop = FileLoop::read (tags, opened.frames); loop.has_value() && ! metaTree.hasProperty ("loop_start"))
    {
        // Loop points already in the metadata win over those in the file, because the condition
        // requires that no "loop_start" is set.
        metaTree.setProperty ("loop_start", juce::String (loop->start), nullptr);
        metaTree.setProperty ("loop_end", juce::String (loop->end), nullptr);
    }

    metaTree.setProperty ("bpm", getBPM(), nullptr);
    metaTree.setProperty ("tempo", getBPM(), nullptr);
}

bool SamplePlayer::exportToFile (const juce::File& file)
{
    return clip->saveClipToFile (file);
}

//==============================================================================
bool SamplePlayer::isPresetOwned() const
{
    // Judged by the loaded file alone: whatever is not a preview counts as owned, an empty player
    // included.
    return ! SamplePlayerLoadingDetail::isPreview (clip->getLoadedFile());
}

void SamplePlayer::setPresetOwned (bool owned)
{
    metaTree.setProperty ("owned", owned, nullptr);
    checkOwnership();
}

// Asks for the full clip when a preview is loaded although the preset is owned. The base class has
// to be asked: this class's own isPresetOwned() is false for every preview, so the condition could
// not be met with it. An asset without an id is left alone.
void SamplePlayer::checkOwnership()
{
    if (! isLoaded())
        return;

    if (SamplePlayerLoadingDetail::isPreview (clip->getLoadedFile()) && InternalPlugin::isPresetOwned())
        if (const auto id = (int) assetTree().getProperty ("id", -1); id != -1)
            apiAdaptor.downloadAudio (id, {}, true);
}

bool SamplePlayer::loadedAudioIsPreview() const
{
    return isLoaded() && SamplePlayerLoadingDetail::isPreview (clip->getLoadedFile());
}

void SamplePlayer::purchaseCurrentClip()
{
    sharedData->getLibrary().getServiceClient().purchaseAudioClip (getAssetId());
}

// Gives an invalid tree when there is no "asset" child. Callers rely on reads from such a tree
// yielding defaults and hasProperty() being false.
juce::ValueTree SamplePlayer::assetTree()
{
    return metaTree.getChildWithName ("asset");
}

// An id identifies the clip directly; without one the file name is looked up. Replies for
// "clip/get_audio_info/" come back through API_InfoFinished().
void SamplePlayer::refreshAssetMeta (bool synchronous)
{
    if (const auto asset = assetTree(); asset.hasProperty ("id"))
        apiAdaptor.getClipInfo ((int) asset["id"], synchronous, isPresetOwned());
    else if (const auto file = clip->getLoadedFile(); file != juce::File())
        apiAdaptor.getClipInfoForFilename (file.getFileName(), false, {});
}

void SamplePlayer::uploadAssets (bool)
{
    const auto file = clip->getLoadedFile();
    const auto asset = assetTree();
    // An asset with an id is already known to the service, so it is not uploaded again.
    if (file == juce::File() || asset.hasProperty ("id"))
        return;

    auto pack = asset["pack"].toString();
    if (pack.isEmpty())
        pack = metaTree["pack"].toString();
    if (pack.isEmpty())
        pack = "User";

    apiAdaptor.uploadAudio (file, pack, true);
}

bool SamplePlayer::isDownloading() const
{
    return apiAdaptor.isDownloading();
}

float SamplePlayer::getDownloadProgress() const
{
    // The adaptor's value is divided by 100, so 45 is reported as 0.45.
    return (float) apiAdaptor.getDownloadProgress() / 100.0f;
}

void SamplePlayer::API_InfoFinished (const API_Adaptor::Response& reply)
{
    // The URL is compared without its query parameters, so the ending matches whatever was asked
    // for.
    if (reply.url.toString (false).endsWith ("clip/get_audio_info/") && reply.tree.isValid())
        addAssetMetaData (reply.tree, false);
}

void SamplePlayer::API_DownloadFinished (const API_Adaptor::Response& reply)
{
    if (! reply.isFileDownload())
        return;

    // The path in the reply's text takes precedence; the local file is the fallback. The extension
    // then decides between loading a preset and loading audio.
    const auto file = juce::File (reply.text.isNotEmpty() ? reply.text : reply.getLocalFile().getFullPathName());

    if (file.hasFileExtension ("fx"))
        loadPreset (file.getFileNameWithoutExtension(), false);
    else if (FileKinds::isAudio (file))
        loadAudio (file);
}

//==============================================================================
void SamplePlayer::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    InternalPlugin::changeListenerCallback (source);

    if (source == recordThread.get())
    {
        recordFinished();
    }
    else if (source == clip.get())
    {
        if (isRecording() || isLoaded())
            loadClipFinished();
    }
    else if (source == &sharedData->getLibrary().getServiceClient())
    {
        // A purchase goes through the library's client, so its reply is there: once the clip
        // is owned, the full clip replaces the preview (asked for once per clip).
        const auto id = getAssetId();
        if (id == -1 || id == fullClipRequested || ! loadedAudioIsPreview())
            return;

        // Ownership is either known already or proved by a purchase reply that did not fail and
        // names this very clip. A reply without "clip_id" reads as -1, which cannot match because
        // that id was turned away above.
        auto owned = isAssetOwned();
        for (const auto& reply : sharedData->getLibrary().getServiceClient().getResponses())
            if (reply.url.toString (false).endsWith ("clip/purchase/") && ! reply.failed()
                && (int) reply.tree.getProperty ("clip_id", -1) == id)
                owned = true;

        if (owned)
        {
            fullClipRequested = id;
            apiAdaptor.downloadAudio (id, {}, false);
        }
    }
    else if (source == effectsHost.get())
    {
        sendChangeMessage();
    }
}

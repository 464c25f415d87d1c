// How a clip player stores itself: its scene "samplePlayer" in the host state, its settings
// "samplePlayer<index>", unsaved recordings written to disk, and its reactions to its preset's
// asset.

#include "SamplePlayer.h"

#include "SamplePlayerEffectsHost.h"
#include "framework/globals.h"
#include "library/LibraryManager.h"

namespace SamplePlayerSceneDetail
{
    const juce::Identifier sceneId { "samplePlayer" };

    // Cue 0 is stored as "playPoint0", cue 1 as "playPoint1" and so on; saving and loading share
    // this key.
    juce::Identifier cueKey (int i)  { return juce::Identifier ("playPoint" + juce::String (i)); }

    /** One path component from metadata (which may come from the store or an audio file's
        tags): a legal file name, never empty, "." or "..". */
    juce::String safeComponent (const juce::String& text, const juce::String& fallback)
    {
        // Separators are dropped, so "../Kick" becomes "..Kick" and stays a single component. A
        // bare ".." would still lead to the parent folder, which is why it gets the fallback.
        auto name = juce::File::createLegalFileName (text.trim()).trim();
        name = name.removeCharacters ("/\\");
        return name.isEmpty() || name == "." || name == ".." ? fallback : name;
    }
}

// A running clip thread counts as loading too, so valueTreePropertyChanged does not start a second
// load on top of it.
bool SamplePlayer::isLoading() const
{
    return InternalPlugin::isLoading() || clip->isLoading() || clip->isThreadRunning();
}

//==============================================================================
juce::File SamplePlayer::unsavedFileFor (const juce::ValueTree& meta) const
{
    using namespace SamplePlayerSceneDetail;
    // The path is built from user id, pack and title: user 7, pack "Drums" and title "Beat" give
    // Downloads/API/Media/7/Drums/Beat.wav.
    const auto media = SharedFolders::getUserFolder ("Downloads/API/Media");
    const auto folder = media.getChildFile (juce::String (sharedData->getUserId()))
                             .getChildFile (safeComponent (meta.getProperty ("pack", "User").toString(), "User"));
    const auto title = safeComponent (meta.getProperty ("title", "untitled").toString(), "untitled");

    // A recording never replaces another one's file: the first free name is taken.
    auto file = folder.getChildFile (title + ".wav");
    // Numbering starts at 2, so a second "Beat" becomes "Beat 2.wav". The name is only found here;
    // the file does not exist until the caller writes it.
    for (int n = 2; file.exists(); ++n)
        file = folder.getChildFile (title + " " + juce::String (n) + ".wav");

    // Checked in debug builds only; a release build relies on safeComponent to keep the path under
    // the media folder.
    jassert (file.isAChildOf (media));
    return file;
}

juce::File SamplePlayer::getUnsavedAudioFile() const
{
    return unsavedFileFor (metaTree);
}

// Writes the player's state into its child of the tree, creating the child if needed. Audio that
// exists only in memory goes to disk before the clip stores its own scene.
void SamplePlayer::saveScene (juce::ValueTree tree)
{
    using namespace SamplePlayerSceneDetail;
    auto s = tree.getOrCreateChildWithName (sceneId, nullptr);

    effectsHost->saveEffectsChain (s);
    envelope.saveScene (s);
    s.setProperty ("playMode", (int) getPlayMode(), nullptr);

    // Audio with a length but no loaded file is a recording that lives only in memory.
    if (clip->getLength() > 0 && clip->getLoadedFile() == juce::File())
    {
        const auto target = getUnsavedAudioFile();
        target.getParentDirectory().createDirectory();
        // A failed write is logged and saving carries on, so the remaining settings still reach
        // the scene.
        if (! clip->saveClipToFile (target))
            juce::Logger::writeToLog (getName() + ": the recording could not be written to " + target.getFullPathName());
    }

    uploadAssets (false);
    clip->saveScene (s);

    for (int i = numCues; --i >= 0;)
        s.setProperty (cueKey (i), (double) cuePoints[(size_t) i].load(), nullptr);

    s.setProperty ("loopPoint1", (double) outParam.getParamValue(), nullptr);
    s.setProperty ("loopPoint0", (double) inParam.getParamValue(), nullptr);
    s.setProperty ("entranceType", entranceType.load(), nullptr);
    s.setProperty ("soloEntranceType", soloEntranceType, nullptr);
    s.setProperty ("tempoEntranceType", tempoEntranceType, nullptr);

    // The step patterns go with the scene so that a saved session keeps them.
    midiClip.saveScene (s.getOrCreateChildWithName ("midiClip", nullptr));

    auto& library = sharedData->getLibrary();
    // The lock is held over both the lookup and the copy, so the item cannot change in between for
    // others that take the same lock.
    const juce::ScopedLock sl (library.getLock());
    // An empty path never counts as a match. For a matching item, the copy makes its properties
    // equal to those of the scene.
    if (auto item = library.getItemWithPath (s["path"].toString()); item.isValid() && s["path"].toString().isNotEmpty())
        item.copyPropertiesFrom (s, nullptr);
}

// Restores what saveScene stored, the settings first and the audio after them. Values absent from
// the scene fall back to the current ones or to a fixed default, depending on the property.
void SamplePlayer::loadScene (juce::ValueTree tree)
{
    using namespace SamplePlayerSceneDetail;

    clip->clear();
    // On a thread that has been told to stop, loading ends here with the clip already cleared.
    if (juce::Thread::currentThreadShouldExit())
        return;

    // checkRollovers launches a loop that is on but not yet active, so both flags are dropped
    // before the new settings come in.
    isOn = false;
    isActive = false;

    auto s = tree.getOrCreateChildWithName (sceneId, nullptr);

    outNode.loadScene (s);
    effectsHost->loadEffectsChain (s);
    envelope.loadScene (s);

    for (int i = numCues; --i >= 0;)
    {
        // A cue missing from the scene keeps its present value. A negative value in the first four
        // is replaced by an even spread of 0, 0.25, 0.5 and 0.75; later cues keep theirs.
        auto v = (float) (double) s.getProperty (cueKey (i), (double) cuePoints[(size_t) i].load());
        if (v < 0.0f && i < 4)
            v = (float) i * 0.25f;
        cuePoints[(size_t) i] = v;
    }

    outParam.setParamValue ((float) (double) s.getProperty ("loopPoint1", 0.0));
    inParam.setParamValue ((float) (double) s.getProperty ("loopPoint0", 0.0));
    entranceType = (int) s.getProperty ("entranceType", entranceType.load());
    soloEntranceType = (bool) s.getProperty ("soloEntranceType", false);
    tempoEntranceType = (int) s.getProperty ("tempoEntranceType", tempoEntranceType);

    getControlParameter (recordParam)->updateValue (0.0f, false, 0.0);

    // A stored mode outside the range is pulled to the nearest end, which relies on Loop being the
    // lowest and Track the highest mode value.
    playMode = juce::jlimit ((int) Loop, (int) Track, (int) s.getProperty ("playMode", (int) getPlayMode()));
    if (getPlayMode() == Loop)
        setLooping (true);
    refreshMode();
    refreshState();

    if (const auto patterns = s.getChildWithName ("midiClip"); patterns.isValid())
        midiClip.loadScene (patterns);

    // Comes before the asset step below, which looks at the clip's thread, file and length to
    // decide whether a load is still needed.
    clip->loadScene (s);

    // The preset's asset: asked for by file name when the preset names none, and loaded (or
    // downloaded) when the scene's own file did not load.
    const auto fileName = juce::File (AudioClip::cleanFilePath (s["path"].toString())).getFileName();
    if (getAssetId() == -1 && fileName.isNotEmpty())
    {
        const auto answer = apiAdaptor.getClipInfoForFilename (fileName, true, {});
        if (answer.isValid())
            addAssetMetaData (answer, false);
    }

    // An asset that is named but not on disk is downloaded, provided it has an address.
    if (const auto asset = getAssetFile(); asset != juce::File() && ! asset.existsAsFile())
    {
        if (const auto url = getAssetURL(); ! url.isEmpty())
            apiAdaptor.download (url);
    }
    else if (asset != juce::File() && ! isRecording()
             && (clip->isThreadRunning() || (clip->getLoadedFile() == juce::File() && clip->getLength() == 0)))
    {
        // Reached when the clip is still loading or is empty without a file. A clip that already
        // holds audio, such as an unsaved recording, is kept.
        clip->loadFileToClip (asset, false);
    }

    sendChangeMessage();
}

//==============================================================================
void SamplePlayer::saveSettings (juce::ValueTree tree)
{
    // The index in the name keeps several players apart in one tree: player 2 uses
    // "samplePlayer2".
    auto c = tree.getOrCreateChildWithName ("samplePlayer" + juce::String (index), nullptr);
    effectsHost->saveMap (c);

    // Indices that have no parameter are skipped.
    for (int i = 0; i < getNumParams(); ++i)
        if (auto* p = getControlParameter (i))
            p->saveSettings (c);
}

// Reads the same child that saveSettings writes. If it is missing, an empty one is created in the
// tree.
void SamplePlayer::loadSettings (juce::ValueTree tree)
{
    auto c = tree.getOrCreateChildWithName ("samplePlayer" + juce::String (index), nullptr);
    outNode.loadSettings (c);
    effectsHost->loadMap (c);

    for (int i = 0; i < getNumParams(); ++i)
        if (auto* p = getControlParameter (i))
            p->loadSettings (c);
}

// Disables the tempo, pitch and speed controls while sync lock holds them. This applies to loops
// of any length and, in other modes, to clips over 60 seconds, which is more than 2880000 samples
// at 48000 Hz.
void SamplePlayer::refreshState()
{
    if (! isParamOn (syncLockParam))
        return;

    if (getPlayMode() != Loop && ! ((double) clip->getLength() > 60.0 * sharedData->getSampleRate()))
        return;

    for (auto i : { (int) tempoParam, (int) pitchSemisParam, (int) speedParam })
        getControlParameter (i)->setEnabled (false);
}

//==============================================================================
void SamplePlayer::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    InternalPlugin::valueTreePropertyChanged (tree, property);

    const auto asset = metaTree.getChildWithName ("asset");
    // Only changes on the asset node itself count, and only once it carries an id.
    if (! asset.isValid() || tree != asset || (int) asset.getProperty ("id", -1) == -1)
        return;

    // Ownership is checked before the return below, so it also takes effect for a clip that is
    // already loaded.
    if (property.toString().equalsIgnoreCase ("owned"))
        checkOwnership();

    if (isRecording() || isLoaded() || isLoading())
        return;

    // A file on disk is preferred to a download. With neither file nor address nothing happens,
    // and a later property change tries again.
    if (const auto file = getAssetFile(); file.existsAsFile())
        loadAudio (file);
    else if (const auto url = getAssetURL(); ! url.isEmpty())
        apiAdaptor.download (url);
}

void SamplePlayer::valueTreeRedirected (juce::ValueTree& tree)
{
    InternalPlugin::valueTreeRedirected (tree);
}

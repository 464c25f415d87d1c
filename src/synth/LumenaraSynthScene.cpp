// The synthesizer's own part of every scene (its bank, effects chain, filter envelope, voice
// scene and "Mod Wheel" link, with the corrections a load makes), the upload of its sample
// bank, and the replies of its service client.

#include "LumenaraSynthAP.h"

#include "SampleBankFiles.h"

#include "framework/MySharedData.h"
#include "framework/globals.h"
#include "modulation/WaveGenMod.h"
#include "presets/PresetAsset.h"

namespace
{
    const juce::Identifier effectsChainId ("effectsChain"), filterEnvelopeId ("FilterADSR"), polyId ("poly"),
                           voiceTreeId ("voiceTree"), modLinkIndexId ("ModLinkIndex"), sampleBankNameId ("SampleBankName"),
                           instrumentFileId ("InstrumentFile");

    constexpr int defaultModLinkIndex = LumenaraSynthAP::filterFreqIndex;
    constexpr auto bankPack = SampleBankFiles::productFolder;
}

//==============================================================================
void LumenaraSynthAP::saveScene (juce::ValueTree tree)
{
    if (effectsHost != nullptr)
        effectsHost->saveEffectsChain (tree);

    filterEnvelope->saveScene (tree.getOrCreateChildWithName (filterEnvelopeId, nullptr));

    // An instrument file that was loaded on its own plays over the preset's bank: the scene
    // names it by the path it was loaded from, so that restoring it plays the same sounds.
    // (The tree may carry the name from the state it was restored from.)
    const auto chosen = getChosenInstrumentFile();
    if (chosen != juce::File())
        tree.setProperty (instrumentFileId, chosen.getFullPathName(), nullptr);
    else
        tree.removeProperty (instrumentFileId, nullptr);

    const auto bankName = getSampleBankName();
    if (bankName.isEmpty() && chosen == juce::File())
        return;

    // Kept with the scene too, so that a host session names its bank even when the preset it
    // came from was never saved.
    if (bankName.isNotEmpty())
        tree.setProperty (sampleBankNameId, bankName, nullptr);

    tree.setProperty (polyId, poly ? 1 : 0, nullptr);

    if (auto* first = synthesiser->getSamplerVoice (0))
        first->saveScene (tree.getOrCreateChildWithName (voiceTreeId, nullptr));

    auto* modWheel = param (modWheelIndex);
    int linked = -1;

    for (int i = 0; i < getNumParams(); ++i)
        if (auto* p = param (i); i != modWheelIndex && p != nullptr && p->getParam() == modWheel->getParam())
            linked = i;

    if (linked >= 0)
        tree.setProperty (modLinkIndexId, linked, nullptr);
}

void LumenaraSynthAP::loadScene (juce::ValueTree tree)
{
    auto* thread = juce::Thread::getCurrentThread();
    auto stopAsked = [thread] { return thread != nullptr && thread->threadShouldExit(); };

    if (effectsHost != nullptr)
        effectsHost->loadEffectsChain (tree);

    poly = (bool) tree.getProperty (polyId, true);

    // Only a scene that holds a voice scene gives one to the voices. An empty one would reset
    // every parameter the voices share with this processor (the gain envelope, the filter)
    // to its default, over the values the scene has just restored.
    const auto sceneVoices = tree.getChildWithName (voiceTreeId);
    voiceTree = sceneVoices.getChildWithName ("volEnv").isValid() ? sceneVoices : juce::ValueTree();
    buildVoices();

    if (stopAsked())
        return;

    // Older scenes kept the filter LFO's wave in the voice scene.
    if (auto* lfo = dynamic_cast<WaveGenMod*> (getOrCreateModFor (AutoMod::LFO, param (filterFreqIndex)).get()))
        if (auto legacy = sceneVoices.getChildWithName ("LFO").getChildWithName ("WaveGenProcessor"); legacy.isValid())
            lfo->generator->loadScene (legacy);

    if (const auto named = tree[instrumentFileId].toString(); named.isNotEmpty())
        loadChosenInstrument (juce::File::isAbsolutePath (named) ? juce::File (named) : juce::File());
    else
        loadSampleBank();

    if (stopAsked())
        return;

    applySceneCorrections();

    linkModWheel ((int) tree.getProperty (modLinkIndexId, defaultModLinkIndex));
    sendChangeMessage();
}

void LumenaraSynthAP::loadChosenInstrument (const juce::File& file)
{
    if (file == juce::File())
    {
        juce::Logger::writeToLog (getName() + ": the scene names an instrument without a full path; the instrument that plays stays");
        return;
    }

    if (loader.isBusy() && loader.getLastFile() == file)
        return;

    // A session restored over the instrument that already plays (unchanged on disk) keeps it.
    {
        const juce::ScopedTryLock walking (instrument.getWalkLock());
        if (walking.isLocked() && ! loader.isBusy() && instrument.isLoadedFrom (file) && loader.getLoadedFile() == file)
            return;
    }

    // Read like any instrument chosen by hand: a file that gives nothing to play leaves the
    // instrument that plays, and says why in getLastInstrumentResult().
    loader.load (file);
}

void LumenaraSynthAP::linkModWheel (int index)
{
    auto* modWheel = param (modWheelIndex);

    if (auto* target = param (index); target != nullptr && index != modWheelIndex)
    {
        modWheel->linkToParam (target, false, true);
    }
    else
    {
        modWheel->linkToParam (nullptr, false, true);
        modWheel->setName ("Mod Wheel");
    }
}

void LumenaraSynthAP::applyUnsavedSceneDefaults()
{
    // A processor starts as a scene without any of the synthesizer's keys leaves it, so that a
    // session saved from a fresh instance sounds the same once it is restored.
    applySceneCorrections();
    linkModWheel (defaultModLinkIndex);
}

void LumenaraSynthAP::applySceneCorrections()
{
    // Current ranges, units and built-in routing that older scenes stored differently. The
    // values a scene holds are kept (a preset's pan, sustain and cut-off stay as it was saved),
    // or moved onto today's range where they were stored on another. The parameters' full
    // ranges, skews and defaults are the host's, fixed once the processor is built.
    param (panIndex)->setRange (-100.0f, 100.0f);
    param (volumeIndex)->getParam()->resetToMaxRange();

    auto* filterSustain = param (filterEnvSustainIndex);
    filterSustain->setRange (0.0f, 100.0f);
    filterSustain->setUnits ("%");

    auto* filterFreq = param (filterFreqIndex);

    // "Filter Res" once ran to 2: such a value is moved onto today's range.
    auto* res = param (filterResIndex);
    if (res->getCurrentRange().end == 2.0f)
    {
        const auto v = res->getParamValue();
        res->getParam()->resetToMaxRange();
        res->setParamValue (12.0f * v);
    }

    auto* bendRange = param (pitchBendAmountIndex);
    bendRange->setRange (0.0f, 24.0f);
    param (volumeIndex)->setRange (-80.0f, 6.0f);
    bendRange->getParam()->setIntegerOnly (true);

    param (sustainIndex)->setUnits ("%");

    param (voiceGainIndex)->getParam()->setModScalar (gainEnvelopeSlot, 1.0f);
    param (voiceGainIndex)->getParam()->setModScalar (10, 1.0f);
    filterFreq->getParam()->setModScalar (filterEnvelopeSlot, 0.5f);
    filterFreq->getParam()->setModScalar (filterLfoSlot, 0.5f);

    keyboardState.allNotesOff (0);
    setMPEEnabled (mpeEnabled);

    filterFreq->setRange (20.0f, 20000.0f);
    filterFreq->setUnits ("Hz");
}

//==============================================================================
void LumenaraSynthAP::uploadAssets (bool force)
{
    if (const auto r = uploadSampleBank (force); r.failed())
        juce::Logger::writeToLog (getName() + ": the sample bank was not uploaded: " + r.getErrorMessage());
}

juce::Result LumenaraSynthAP::uploadSampleBank (bool force)
{
    const auto name = getSampleBankName();
    if (name.isEmpty())
        return juce::Result::ok();

    const auto folder = SampleBankFiles::getImportFolder();
    const auto treeFile = SampleBankFiles::childNamed (folder, name);
    const auto audioFile = SampleBankFiles::childNamed (folder, SampleBankFiles::audioFileNameFor (name));

    if (! treeFile.existsAsFile() || ! audioFile.existsAsFile())
        return juce::Result::fail ("the bank " + name + " has no files in " + folder.getFullPathName());

    if (PresetAsset::getAssetId (metaTree) != -1 && ! force)
        return juce::Result::ok();

    // A bank tree without its audio on the service would be a preset nobody can play.
    const auto clip = apiAdaptor.uploadAudio (audioFile, bankPack, true);
    if (! clip.isValid())
        return juce::Result::fail ("the audio of " + name + " was not uploaded: " + apiAdaptor.getLastError());

    const auto id = (int) clip.getProperty ("id", -1);
    PresetAsset::addAssetMetaData (metaTree, clip, true);

    juce::ValueTree preset ("preset");
    preset.setProperty ("preset_name", name, nullptr);
    preset.setProperty ("pack", juce::String(), nullptr);
    preset.setProperty ("product_name", "SFZ", nullptr);
    preset.setProperty ("product_version", juce::String (MySharedData::getCurrentProductVersion(), 2), nullptr);
    preset.setProperty ("asset_id", id, nullptr);

    if (! apiAdaptor.uploadPreset (preset, treeFile, true).isValid())
        return juce::Result::fail ("the bank " + name + " was not uploaded: " + apiAdaptor.getLastError());

    return juce::Result::ok();
}

//==============================================================================
void LumenaraSynthAP::handleServiceReplies()
{
    if (apiAdaptor.getNumResponses() >= 10)
        apiAdaptor.removeOldResponses();

    const auto replies = apiAdaptor.getResponses();
    const auto bankName = getSampleBankName();
    const auto bankFolder = SampleBankFiles::getImportFolder();

    for (int i = replies.size(); --i >= 0;)
    {
        const auto& reply = replies.getReference (i);
        if (! reply.isFileDownload())
            continue;

        const auto file = reply.getLocalFile();
        const auto isThisBank = file.getParentDirectory() == bankFolder ? file.getFileName() == bankName
                                                                         : file.hasFileExtension ("flac");
        if (isThisBank)
            loadPreset (getCurrentPresetName(), false);
    }
}

void LumenaraSynthAP::API_InfoFinished (const API_Adaptor::Response& reply)
{
    if (! reply.tree.isValid() || ! reply.url.toString (false).endsWith ("clip/get_audio_info/"))
        return;

    const auto asset = metaTree.getChildWithName ("asset");
    const auto sameClip = asset.hasProperty ("id") && asset["id"].toString() == reply.tree["id"].toString();

    if (sameClip || reply.tree["title"].toString() == getSampleBankName() + " sample")
        PresetAsset::addAssetMetaData (metaTree, reply.tree, false);
}

void LumenaraSynthAP::API_DownloadFinished (const API_Adaptor::Response& reply)
{
    if (! reply.isFileDownload())
        return;

    const auto file = reply.getLocalFile();

    if (file == getSampleBankSFZFile() || file == getSampleBankAudioFile())
        loadPreset (getCurrentPresetName(), true);
}

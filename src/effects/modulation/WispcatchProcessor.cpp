#include "WispcatchProcessor.h"

#include "BlockView.h"
#include "framework/EmbeddedScene.h"

#include "framework/InternalPluginType.h"
#include "framework/ShippedFiles.h"
#include "presets/PresetAsset.h"

namespace
{
    /** Sets a plain value from the audio thread, telling nobody. */
    void setQuietly (MidiParam& p, float plain) noexcept
    {
        if (p.getParamValue() != plain)
            p.updateValue (p.to0to1 (plain), false, 0.0);
    }

    /** The louder channel's RMS level over the block's first two channels. */
    float levelOf (const juce::AudioBuffer<float>& buffer, int n) noexcept
    {
        if (buffer.hasBeenCleared())
            return 0.0f;

        float level = 0.0f;
        for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
            level = juce::jmax (level, buffer.getRMSLevel (c, 0, n));

        return level;
    }
}

WispcatchProcessor::WispcatchProcessor()
    : EmbeddingEffect()
{
    embed ({ &convolver, &compressor, &equaliser });
    // The convolver's id: scenes and plug-in lists have always named this effect by it.
    pluginId = CONVOLUTION_TYPE;

    addParam (std::make_unique<MidiParam> ("Mix", mixParam))->setDefaultValue (0.85f, true);

    auto* push = addParam (std::make_unique<MidiParam> ("PreGain", *compressor.getControlParameter (CompressorProcessor::preGainIndex)));
    push->setName ("Push");

    auto* preDelayParam = addParam ("PreDelay", juce::NormalisableRange<float> (0.0f, 1.0f));
    preDelayParam->setRange (0.0f, 200.0f);
    preDelayParam->setUnits ("ms");
    preDelayParam->setDefaultValue (0.0f, true);
    preDelayParam->setSkewFactorFromMidPoint (15.0);

    const std::pair<int, const char*> bands[] { { MultiBandEQProcessor::hiIndex, "Hi" },
                                                { MultiBandEQProcessor::midHiIndex, "Mid Hi" },
                                                { MultiBandEQProcessor::midIndex, "Mid" },
                                                { MultiBandEQProcessor::lowIndex, "Lo" } };
    for (auto [index, name] : bands)
    {
        auto* source = equaliser.getControlParameter (index);
        addParam (std::make_unique<MidiParam> (source->getId().toString(), *source))->setName (name);
    }

    auto* out = addParam (std::make_unique<MidiParam> ("Volume", outNode.volume));
    out->setName ("Out");
    out->setDefaultValue (0.0f, false);

    equaliser.loadsDefaultPreset = false;
    compressor.loadsDefaultPreset = false;

    compressor.getControlParameter (CompressorProcessor::thresholdIndex)->setParamValue (-16.0f);
    compressor.getControlParameter (CompressorProcessor::ratioIndex)->updateValue (0.75f, true, 0.0);
    compressor.getControlParameter (CompressorProcessor::autoReleaseIndex)->setParamValue (1.0f);
    compressor.getControlParameter (CompressorProcessor::softClipIndex)->setParamValue (1.0f);
    compressor.getControlParameter (CompressorProcessor::postGainIndex)->setParamValue (0.0f);

    // In an effect slot, where this processor's modulators run, they reach its parameters.
    for (int i = 0; i < getNumParams(); ++i)
        getControlParameter (i)->setModulationOn (true);

    loadsDefaultPreset = false;
    initParams();

    apiAdaptor.addChangeListener (this);

    // The shipped room plays from the start, so a new instance is never without a space, even
    // before (or without) its default preset, whose asset it is.
    convolver.loadImpulseFromFile (ShippedFiles::findImpulse (ShippedFiles::defaultImpulseName));
    loadPreset (defaultPresetName, false);
}

WispcatchProcessor::~WispcatchProcessor()
{
    apiAdaptor.removeChangeListener (this);
}

void WispcatchProcessor::loadImpulseFromFile (const juce::File& file)
{
    if (file.existsAsFile())
        convolver.loadImpulseFromFile (file);
}

//==============================================================================
void WispcatchProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);

    wetBuffer.setSize (2, blockSize);
    wetBuffer.clear();

    convolver.prepareToPlay (sampleRate, blockSize);
    compressor.prepareToPlay (sampleRate, blockSize);
    equaliser.prepareToPlay (sampleRate, blockSize);

    preDelay.setLength ((int) (sampleRate * preDelayRingSeconds));
    feedback.prepare (sampleRate);
    setLatencyAtWorkingRate (convolver.getLatencySamples());
}

void WispcatchProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto n = buffer.getNumSamples();

    if (feedbackDetected.load())
    {
        buffer.clear();

        // Silent a while, so that a loop through the host drains; then it plays again.
        if (! feedback.holdSilence (n))
            feedbackDetected = false;

        return;
    }

    // The editor's banner was clicked while the silence lasted.
    if (feedback.isDetected())
        feedback.reset();

    if (n <= 0 || buffer.getNumChannels() == 0)
        return;

    const auto inputLevel = levelOf (buffer, n);

    auto wet = blockView (wetBuffer, n);
    for (int c = 0; c < 2; ++c)
    {
        if (c < buffer.getNumChannels())
            wet.copyFrom (c, 0, buffer, c, 0, n);
        else
            wet.clear (c, 0, n);
    }

    convolver.processBlock (wet, midi);

    const auto preDelayMs = getControlParameter (preDelayIndex)->getParamValue();
    preDelay.process (wet, n, (float) sharedData->getSampleRate() / 1000.0f * preDelayMs);

    equaliser.processBlock (wet, midi);

    setQuietly (*compressor.getControlParameter (CompressorProcessor::postGainIndex), 0.0f);
    compressor.processBlock (wet, midi);

    // Saving a preset changes nothing of the sound: the wet share stays while it is written.
    const auto mix = getControlParameter (mixIndex)->getParamValueProp();
    const auto cleared = buffer.hasBeenCleared();

    for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
    {
        if (cleared)
        {
            buffer.copyFrom (c, 0, wet.getReadPointer (c), n, mix);
            continue;
        }

        buffer.applyGain (c, 0, n, 1.0f - mix);
        buffer.addFrom (c, 0, wet, c, 0, n, mix);
    }

    const auto outGain = juce::Decibels::decibelsToGain (getControlParameter (outIndex)->getParamValue());
    if (! buffer.hasBeenCleared())
        buffer.applyGain (0, n, outGain);

    // What leaves the effect: its output stage applies "Out" once more.
    if (feedback.process (inputLevel, levelOf (buffer, n) * outGain, n))
    {
        // Silence from this block on, and nothing of the loop left ringing inside to start
        // it again once the effect plays again.
        feedbackDetected = true;
        buffer.clear();
        convolver.clearTail();
        preDelay.clear();
    }
}

//==============================================================================
void WispcatchProcessor::saveScene (juce::ValueTree tree)
{
    EmbeddedScene::save (equaliser, tree);
}

void WispcatchProcessor::loadScene (juce::ValueTree tree)
{
    auto asset = PresetAsset::getAssetFile (metaTree);

    // An impulse the product ships (the factory presets' own) needs no download.
    if (! asset.existsAsFile())
        asset = ShippedFiles::findImpulse (asset.getFileName());

    convolver.reset();
    if (asset.existsAsFile())
        convolver.loadImpulseFromFile (asset);

    EmbeddedScene::load (equaliser, tree);
    mixParam.getParam()->setIntegerOnly (true);


    sendChangeMessage();
}

void WispcatchProcessor::uploadAssets (bool)
{
    const auto file = convolver.getImpulseFile();
    if (! file.existsAsFile())
        return;

    if (const auto reply = apiAdaptor.uploadAudio (file, "Wispcatch", true); reply.isValid())
        PresetAsset::addAssetMetaData (metaTree, reply, false);
}

//==============================================================================
void WispcatchProcessor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    InternalPlugin::changeListenerCallback (source);

    if (source == &apiAdaptor)
        loadAssetIfArrived();
}

void WispcatchProcessor::loadAssetIfArrived()
{
    // The preset's impulse may arrive after the preset: a missing asset is fetched, and its
    // download is the impulse the preset meant.
    const auto replies = apiAdaptor.getResponses();
    const auto asset = PresetAsset::getAssetFile (metaTree);
    auto arrived = false;

    for (const auto& reply : replies)
    {
        if (reply.serial > lastHandledReply && reply.isFileDownload() && asset != juce::File()
            && reply.getLocalFile() == asset && asset.existsAsFile())
            arrived = true;

        lastHandledReply = juce::jmax (lastHandledReply, reply.serial);
    }

    if (arrived)
        convolver.loadImpulseFromFile (asset);
}

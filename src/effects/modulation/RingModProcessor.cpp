/*
 * Multiplies the input by a stereo sine carrier, colours the product with whichever embedded
 * stages are on, and writes it over the input. The constructor sets up the embedded processors and
 * publishes copies of their parameters; a copy shares its source's value, so nothing here forwards
 * a turned control to its stage. Preparation sizes two scratch buffers, one for the carrier and
 * one for the product, which the block fills and the display feed then reads. Saving and loading
 * pass the scene tree through the embedded processors, with the flanger in a subtree of its own.
 */
#include "RingModProcessor.h"

#include "framework/EmbeddedScene.h"
#include "framework/InternalPluginType.h"

namespace
{
    // Saving and loading both look the subtree up by this name; changing it would send existing
    // scenes down the fallback path in loadScene().
    const juce::Identifier flangerSceneId ("Flanger");

    /** A copy stored under its own name and shown by it. */
    MidiParam* namedCopy (ObjectWithParamArray& owner, const juce::String& name, MidiParam& source)
    {
        auto* p = owner.addParam (std::make_unique<MidiParam> (name, source));
        p->setName (name);
        return p;
    }

    /** A copy stored under the source's identifier. */
    MidiParam* copyOf (ObjectWithParamArray& owner, MidiParam& source)
    {
        return owner.addParam (std::make_unique<MidiParam> (source.getId().toString(), source));
    }
}

RingModProcessor::RingModProcessor()
    : EmbeddingEffect()
{
    embed ({ &carrier, &stereoizer, &flanger, &chorus }, true);
    pluginId = RING_MOD_TYPE;
    // A new AudioBuffer holds undefined samples, and getCarrierBuffer() can be read before the
    // first block.
    carrierBuffer.clear();
    work.clear();

    // The carrier: a band-limited stereo sine at one measure a cycle.
    carrier.loadsDefaultPreset = false;
    carrier.setBWLimited (true);
    carrier.getGenerator().waveType = WaveGenerator::sine;
    carrier.getGenerator().stereo = true;
    carrier.getGenerator().triggerRefresh();

    auto& rate = carrier.freq();
    rate.setQProps (QuantizeBeat, { 1.0f / 256.0f, 2.0f, 0.0f, 0.3311f }, 0, true);
    rate.setBeatQuant (BeatQuantizations::straight);
    rate.setParamValue (1.0f);
    carrier.getGenerator().setBlepOvertoneDepth (8.0f);
    carrier.refreshUnits();

    // The order of the additions from here on fixes each parameter's index and must match
    // ParameterIndex: isOn() and loadScene() find parameters by those numbers.
    addParam (std::make_unique<MidiParam> ("intPlugEnabled", enabledParam));
    addParam (std::make_unique<MidiParam> ("Mix", mixParam));

    // These five land at indices 2 to 6, so the carrier's skew is what warpIndex addresses.
    for (const auto index : { WaveGenProcessor::freqIndex, WaveGenProcessor::skewIndex, WaveGenProcessor::phaseIndex,
                              WaveGenProcessor::toneIndex, WaveGenProcessor::toneDepthIndex })
        copyOf (*this, *carrier.getControlParameter (index));

    // Each of the three stages brings its own switch and mix, so the copies carry a prefix that
    // keeps them apart.
    namedCopy (*this, "Flanger Enable", flanger.enabledParam);
    namedCopy (*this, "Flanger Mix", flanger.mixParam);
    auto* flangerRate = namedCopy (*this, "Flanger F", *flanger.getControlParameter (FlangerProcessor::freqIndex));
    flangerRate->setBeatQuant (BeatQuantizations::straight);
    flangerRate->setParamValue (flangerRate->getParamValue());   // onto the grid, where a restored scene puts it
    namedCopy (*this, "Flanger Feedback", *flanger.getControlParameter (FlangerProcessor::feedbackIndex));
    namedCopy (*this, "Chorus Enable", chorus.enabledParam);
    namedCopy (*this, "Chorus Mix", chorus.mixParam);
    namedCopy (*this, "Chorus F", *chorus.getControlParameter (ChorusProcessor::freqIndex));
    namedCopy (*this, "Chorus Depth", *chorus.getControlParameter (ChorusProcessor::depthIndex));
    namedCopy (*this, "Stereo Enable", stereoizer.enabledParam);
    namedCopy (*this, "Stereo Mix", stereoizer.mixParam);
    namedCopy (*this, "Stereo Width", *stereoizer.getControlParameter (StereoizerProcessor::widthIndex));
    namedCopy (*this, "Stereo Min", *stereoizer.getControlParameter (StereoizerProcessor::minFreqIndex));
    namedCopy (*this, "Stereo Max", *stereoizer.getControlParameter (StereoizerProcessor::maxFreqIndex));

    flanger.mixParam.updateValue (1.0f, true, 0.0);
    flanger.getControlParameter (FlangerProcessor::feedbackIndex)->updateValue (0.2f, true, 0.0);
    // Depth and spread have no copy among this processor's parameters, so they are set on the
    // flanger itself.
    flanger.getControlParameter (FlangerProcessor::depthIndex)->updateValue (0.03f, true, 0.0);
    flanger.getControlParameter (FlangerProcessor::spreadIndex)->setParamValue (1.0f);
    flanger.runsModulators = true;

    stereoizer.mixParam.updateValue (1.0f, true, 0.0);
    stereoizer.getControlParameter (StereoizerProcessor::widthIndex)->setParamValue (0.5f);

    chorus.getControlParameter (ChorusProcessor::stereoIndex)->setParamValue (1.0f);
    chorus.getControlParameter (ChorusProcessor::depthIndex)->setValue (0.66f);

    // Each stage applies its own "Mix" inside its block; off, it gives back its input.
    for (InternalPlugin* stage : { (InternalPlugin*) &flanger, (InternalPlugin*) &chorus, (InternalPlugin*) &stereoizer })
    {
        stage->loadsDefaultPreset = false;
        stage->mixInBase = true;
        stage->enabledParam.setParamValue (0.0f);
    }

    // Has to follow the last addParam(), since it reaches just the parameters present by now.
    for (int i = 0; i < getNumParams(); ++i)
        getControlParameter (i)->setModulationOn (true);

    initParams();   // which also listens to every parameter
}

//==============================================================================
void RingModProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    stereoizer.prepareToPlay (sampleRate, blockSize);

    // Room for what the framework may hand over (up to four prepared blocks).
    for (auto* b : { &carrierBuffer, &work })
    {
        // With a prepared block of 512 this reserves 2048 samples per channel. The last argument
        // keeps that memory when processBlock_internal() shrinks the buffers to a shorter block.
        b->setSize (2, 4 * blockSize, false, true, true);
        b->clear();
    }

    carrier.prepareToPlay (sampleRate, blockSize);
    flanger.prepareToPlay (sampleRate, blockSize);
    chorus.prepareToPlay (sampleRate, blockSize);
}

void RingModProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto n = buffer.getNumSamples();
    const auto channels = juce::jmin (2, buffer.getNumChannels());

    // The two buffers are always resized together, so checking one is enough. This comes before
    // the early return, so an empty block leaves an empty carrier buffer too.
    if (carrierBuffer.getNumSamples() != n)
        for (auto* b : { &carrierBuffer, &work })
            b->setSize (2, n, false, true, true);

    if (n == 0 || channels == 0)
        return;

    if (carrier.getPlayHead() == nullptr)
        carrier.setPlayHead (getPlayHead());

    const auto& wave = carrier.renderBlock (n, midi);
    // Copied so that the stereoizer can work in place without altering the carrier's own output.
    for (int c = 0; c < 2; ++c)
        carrierBuffer.copyFrom (c, 0, wave, c, 0, n);

    // Widening comes before the multiplication, so the stereoizer's delay falls on the carrier and
    // not on the input.
    if (isOn (stereoEnableIndex))
        stereoizer.processBlock (carrierBuffer, midi);

    // The stages below get both channels of the work buffer; with a one-channel block the second
    // would otherwise still hold the previous block's samples.
    work.clear();
    for (int c = 0; c < channels; ++c)
    {
        juce::FloatVectorOperations::multiply (work.getWritePointer (c), buffer.getReadPointer (c), carrierBuffer.getReadPointer (c), n);
        // A product of two sines splits into two sidebands at half level each; doubling makes up
        // for that. An input of 0.4 with the carrier at -0.5 gives -0.4.
        juce::FloatVectorOperations::multiply (work.getWritePointer (c), 2.0f, n);
    }

    if (isOn (flangerEnableIndex))
        flanger.processBlock (work, midi);

    if (isOn (chorusEnableIndex))
        chorus.processBlock (work, midi);

    // Must come after the stages, because it reads the finished product from the work buffer.
    feedDisplay (n);

    // Channels past the second are left as they came in.
    for (int c = 0; c < channels; ++c)
        buffer.copyFrom (c, 0, work, c, 0, n);
}

void RingModProcessor::feedDisplay (int n) noexcept
{
    const auto count = n - displayPhase >= displayDecimation ? (n - displayPhase) / displayDecimation : 0;

    for (int j = 0; j < count; ++j)
    {
        const auto i = displayPhase + j * displayDecimation;
        const auto value = carrierBuffer.getSample (0, i) + work.getSample (0, i);
        displayQueue->writeTo (&value, 1);
    }

    displayPhase = (displayPhase + n) % displayDecimation;
}

//==============================================================================
void RingModProcessor::saveScene (juce::ValueTree tree)
{
    EmbeddedScene::save (carrier, tree);
    // The flanger and the chorus write their LFO keys under the same child name, so in one tree
    // the chorus would overwrite the flanger's.
    flanger.saveScene (tree.getOrCreateChildWithName (flangerSceneId, nullptr));
    chorus.saveScene (tree);
    stereoizer.saveScene (tree);
}

void RingModProcessor::loadScene (juce::ValueTree tree)
{
    EmbeddedScene::load (carrier, tree);

    // Scenes from before the flanger's LFO had a child of its own share the chorus's.
    const auto flangerScene = tree.getChildWithName (flangerSceneId);
    flanger.loadScene (flangerScene.isValid() ? flangerScene : tree);
    chorus.loadScene (tree);
    stereoizer.loadScene (tree);

    // Done after the stages have loaded, so both rates end up with their full travel whatever
    // limits were set before.
    for (const auto index : { flangerFreqIndex, chorusFreqIndex })
    {
        auto* p = getControlParameter (index);
        p->setRange (p->getMaxRange().start, p->getMaxRange().end);
    }

    // Sent last, once every embedded processor has its state; listeners are called later, on the
    // message thread.
    sendChangeMessage();
}

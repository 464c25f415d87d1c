/*
 * Runs a reverb, a filter and a pre-delay, in that order, on a copy of the block and adds the
 * result to the block, which still holds the input. Changes to the reverb's parameters are noted
 * as pending values with a flag, and the next block takes them over before it runs the reverb. The
 * filter's parameters appear among the effect's own, and the filter's LFO is a modulator that has
 * to be attached again after a scene load.
 */
#include "ReverbProcessor.h"

#include "BlockView.h"
#include "framework/EmbeddedScene.h"

#include "framework/InternalPluginType.h"
#include "modulation/WaveGenMod.h"

ReverbProcessor::ReverbProcessor()
    : EmbeddingEffect()
{
    embed ({ &filter });
    pluginId = REVERB_TYPE;

    // Half way along the skewed travel, which is 20 %.
    addParam (std::make_unique<MidiParam> ("Mix", mixParam));
    mixParam.setSkewFactorFromMidPoint (20.0);
    mixParam.setDefaultValue (mixParam.from0to1 (0.5f), false);

    auto* preDelayParam = addParam ("PreDelay", juce::NormalisableRange<float> (0.0f, 1.0f));
    preDelayParam->setRange (0.0f, 200.0f);
    preDelayParam->setUnits ("ms");
    // Half way along the travel is 15 ms, although the range runs to 200 ms.
    preDelayParam->setSkewFactorFromMidPoint (15.0);
    preDelayParam->setDefaultValue (50.0f, false);
    preDelayParam->setParamValue (50.0f);

    // The framework blends the unprocessed and the processed block by "Mix".
    mixInBase = true;

    for (auto* name : { "Size", "Damping", "Width" })
    {
        auto* p = addParam (name, juce::NormalisableRange<float> (0.0f, 1.0f));
        p->setRange (0.0f, 100.0f);
        p->setUnits ("%");
        p->updateValue (0.5f, true, 0.0);
        p->setDefaultValue (0.5f, true);
    }

    auto* freeze = addParam ("Freeze", juce::NormalisableRange<float> (0.0f, 1.0f));
    freeze->setRange (0.0f, 1.0f);
    freeze->updateValue (0.0f, true, 0.0);
    freeze->setDefaultValue (0.0f, true);

    // Each new parameter is built on the filter's own, in the filter's order, so the filter
    // indexes used further down depend on that order.
    for (int i = 0; i < filter.getNumParams(); ++i)
    {
        auto* source = filter.getControlParameter (i);
        const auto name = "Filter " + source->getName();
        addParam (std::make_unique<MidiParam> (name, *source))->setName (name);
    }

    attachFilterLFO();

    getControlParameter (filterFreqIndex)->setName ("Freq");
    getControlParameter (filterResIndex)->setName ("Q");
    getControlParameter (lfoFreqIndex)->setName ("LFO F");
    getControlParameter (lfoAmpIndex)->setName ("LFO %");

    // Positions along the 0 to 1 travel: the LFO's rate and amplitude start at the bottom, its
    // skew in the middle.
    for (auto [index, position] : { std::pair { lfoFreqIndex, 0.0f }, std::pair { lfoAmpIndex, 0.0f }, std::pair { lfoSkewIndex, 0.5f } })
    {
        getControlParameter (index)->setDefaultValue (position, true);
        getControlParameter (index)->setValue (position);
    }

    {
        // The depth is set per modulator slot, so the filter LFO's slot number is looked up here;
        // the LFO has to be attached before this.
        const auto slots = mods.acquire();
        for (size_t i = 0; i < slots->slots.size(); ++i)
            if (slots->slots[i].mod == filterLFO)
                getControlParameter (filterFreqIndex)->getParam()->setModScalar ((int) i, lfoDepth);
    }

    addParamGroup (filterMixIndex, lfoPhaseIndex, "Filter");

    filter.loadsDefaultPreset = false;
    filter.mixInBase = true;

    // Only a graph of the filter reads its spectrum analyser: a view that shows one switches
    // the analysis on while it is open.
    filter.setAnalysing (false);

    // In an effect slot, where this processor's modulators run, they reach its parameters.
    for (int i = 0; i < getNumParams(); ++i)
        getControlParameter (i)->setModulationOn (true);

    // The reverb runs fully wet with the settings the parameters show from the start.
    takeSettingsFromParameters();
    initParams();
}

void ReverbProcessor::addFilterView()
{
    // Views are counted, so with two open, closing one leaves the analysis running. Each add needs
    // exactly one remove, or the count no longer tells whether a view is open.
    filter.setAnalysing (++filterViews > 0);
}

void ReverbProcessor::removeFilterView()
{
    filter.setAnalysing (--filterViews > 0);
}

// The modulator is made once and kept, so a scene load puts the same object back instead of making
// a second LFO. Whatever else a scene has put into slot 0 gives way to it.
void ReverbProcessor::attachFilterLFO()
{
    if (filterLFO == nullptr)
    {
        filterLFO = getOrCreateModFor (AutoMod::LFO, getControlParameter (filterFreqIndex));
        filterLFO->builtIn = true;
    }
    else if (getMod (0) != filterLFO)
    {
        // A scene with no modulator slots leaves the LFO out: it goes back into slot 0.
        mods.modify ([this] (auto& list)
        {
            if (list.empty())
                list.push_back (filterLFO);
            else
                list[0] = filterLFO;
        });
    }

    auto* wave = dynamic_cast<WaveGenMod*> (filterLFO.get());
    jassert (wave != nullptr);

    wave->linkControls (*this, lfoFreqIndex, false);
}

//==============================================================================
void ReverbProcessor::takeSettingsFromParameters()
{
    const auto fraction = [this] (int index)
    {
        return juce::jlimit (0.0f, 1.0f, getControlParameter (index)->getParamValue() / 100.0f);
    };

    pendingRoomSize = fraction (sizeIndex);
    pendingDamping = fraction (dampingIndex);
    pendingWidth = fraction (widthIndex);
    pendingFreeze = getControlParameter (freezeIndex)->getParamValue();
    // Raised after the values are stored, while the audio block clears the flag before it reads
    // them: a change that arrives in between raises it again and is taken by the next block.
    settingsPending = true;
}

void ReverbProcessor::parameterValueChanged (int index, float)
{
    // "Mix" and "PreDelay" are read every block; the filter's parameters reach it directly.
    if (index < sizeIndex)
        return;

    const auto value = getControlParameter (index)->getParamValue();
    switch (index)
    {
        case sizeIndex:     pendingRoomSize = juce::jlimit (0.0f, 1.0f, value / 100.0f); break;
        case dampingIndex:  pendingDamping = juce::jlimit (0.0f, 1.0f, value / 100.0f); break;
        case widthIndex:    pendingWidth = juce::jlimit (0.0f, 1.0f, value / 100.0f); break;
        case freezeIndex:   pendingFreeze = value; break;
        default:            break;
    }

    // A filter parameter raises the flag too; the reverb is then just given the same settings once
    // more.
    settingsPending = true;
}

//==============================================================================
void ReverbProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    filter.prepareToPlay (sampleRate, blockSize);

    // The ring's length bounds the delay that can be reached: at 48 kHz, 200 ms takes 9600
    // samples. Preparing again also drops what was still waiting in the ring.
    preDelay.setLength ((int) (sampleRate * preDelayRingSeconds));

    wetBuffer.setSize (2, blockSize);
    wetBuffer.clear();
}

void ReverbProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto n = buffer.getNumSamples();
    if (n <= 0 || buffer.getNumChannels() == 0)
        return;

    if (settingsPending.exchange (false))
    {
        settings.roomSize = pendingRoomSize;
        settings.damping = pendingDamping;
        settings.width = pendingWidth;
        settings.freezeMode = pendingFreeze;
        // The reverb gives the wet signal alone, as the dry part is still in the block.
        settings.wetLevel = 1.0f;
        settings.dryLevel = 0.0f;
        reverb->setParameters (settings);
    }

    auto wet = blockView (wetBuffer, n);
    wet.copyFrom (0, 0, buffer, 0, 0, n);
    // A mono block feeds both sides from its one channel.
    wet.copyFrom (1, 0, buffer, buffer.getNumChannels() > 1 ? 1 : 0, 0, n);

    reverb->processStereo (wet.getWritePointer (0), wet.getWritePointer (1), n);
    filter.processBlock (wet, midi);

    // At 48 kHz, 50 ms is 48 * 50 = 2400 samples.
    const auto delay = (float) sharedData->getSampleRate() / 1000.0f * getControlParameter (preDelayIndex)->getParamValue();
    preDelay.process (wet, n, delay);

    // Read before the loop, since writing the first channel removes the mark. A silent block takes
    // the wet signal by copy, any other keeps its input underneath.
    const auto cleared = buffer.hasBeenCleared();
    for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
    {
        if (cleared)
            buffer.copyFrom (c, 0, wet.getReadPointer (c), n, wetGain);
        else
            buffer.addFrom (c, 0, wet, c, 0, n, wetGain);
    }
}

//==============================================================================
void ReverbProcessor::saveScene (juce::ValueTree tree)
{
    EmbeddedScene::save (filter, tree);
}

void ReverbProcessor::loadScene (juce::ValueTree tree)
{
    EmbeddedScene::load (filter, tree);
    // Comes after the load, which can leave the modulator slots without the LFO.
    attachFilterLFO();
}

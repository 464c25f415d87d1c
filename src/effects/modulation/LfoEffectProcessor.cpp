/*
 * Ties an embedded LFO to the effect around it: play head, preparation and scenes are passed
 * through to it, and parameters of the effect can be built directly on the LFO's own. The free
 * function at the end mixes a wet signal back into the block.
 */
#include "LfoEffectProcessor.h"

LfoEffectProcessor::LfoEffectProcessor (int typeNumber)
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginId = typeNumber;
    lfo.loadsDefaultPreset = false;
}

void LfoEffectProcessor::setPlayHead (juce::AudioPlayHead* head)
{
    InternalPlugin::setPlayHead (head);
    lfo.setPlayHead (head);
}

void LfoEffectProcessor::prepareLfo (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    lfo.prepareToPlay (sampleRate, blockSize);
}

void LfoEffectProcessor::holdLfoAtFullScale()
{
    auto& amp = lfo.amp();
    // The range is set before the value, so that 1 means full scale whatever range was there
    // before.
    amp.setMaxRange (0.0f, 1.0f);
    amp.setRange (0.0f, 1.0f);
    amp.setUnits ({});
    amp.updateValue (1.0f, false, 0.0);
    lfo.refreshUnits();
}

MidiParam* LfoEffectProcessor::addLfoParam (const juce::String& identifier, int lfoParameterIndex)
{
    return addParam (std::make_unique<MidiParam> (identifier, *lfo.getControlParameter (lfoParameterIndex)));
}

void LfoEffectProcessor::loadScene (juce::ValueTree tree)
{
    lfo.loadScene (tree);
}

void LfoEffectProcessor::saveScene (juce::ValueTree tree)
{
    lfo.saveScene (tree);
}

void mixDryWet (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& wet, int n, float dryGain, float wetGain)
{
    // Read before the loop, because writing the first channel takes the mark off the whole buffer.
    // The wet buffer must hold n samples for each channel mixed; channels of the block past the
    // second stay as they are.
    const auto cleared = block.hasBeenCleared();
    for (int c = 0; c < juce::jmin (2, block.getNumChannels()); ++c)
    {
        if (cleared)
        {
            block.copyFrom (c, 0, wet.getReadPointer (c), n, wetGain);
            continue;
        }

        block.applyGain (c, 0, n, dryGain);
        block.addFrom (c, 0, wet, c, 0, n, wetGain);
    }
}

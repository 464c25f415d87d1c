/*
 * Converts one decibel parameter to a linear factor and hands it to a ramp, which applies it to
 * the buffer.
 */
#include "GainProcessor.h"

#include "InternalPluginType.h"

GainProcessor::GainProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginId = GAIN_TYPE;

    auto* gain = addParam ("Gain", juce::NormalisableRange<float> (0.0f, 1.0f));
    gain->setUnits ("dB");
    gain->setRange (-100.0f, 24.0f);
    gain->setSkewFactorFromMidPoint (0.0);
    gain->setDefaultValue (0.8064516f, true);
}

void GainProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto gainDb = (double) getControlParameter (0)->getParamValue();
    // The bottom of the range gives exactly 0, not the 0.00001 that -100 dB converts to; 0 dB
    // gives 1.
    ramp.apply (buffer, getControlGridOffset(), gainDb > -100.0 ? (float) std::pow (10.0, gainDb * 0.05) : 0.0f);
}

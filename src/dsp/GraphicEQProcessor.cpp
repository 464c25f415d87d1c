/*
 * Turns the Q and band gain parameters into crossover designs and gain targets for the split,
 * which filters the buffer in place, and then hands the result to the analyser. Crossovers are
 * designed at preparation and again at the start of a block whose limited Q differs from the one
 * last designed; gain targets are passed on with every block that has samples and channels.
 */
#include "GraphicEQProcessor.h"


#include "framework/InternalPluginType.h"
#include "framework/globals.h"

namespace GraphicEQProcessorDetail
{
    constexpr float defaultQ = 0.70710677f;

    float limitedQ (float q) noexcept
    {
        return juce::jlimit (0.01f, 20.0f, q);
    }
}

// The split is sized from the numBands member, so that member must stay declared before it.
GraphicEQProcessor::GraphicEQProcessor (int bandCount)
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
      numBands (juce::jmax (1, bandCount)),
      split (numBands)
{
    pluginId = GRAPHIC_EQ_TYPE;

    // Parameters are added in the order of ParameterIndex, because the block reads the gains by
    // position.
    addParam (std::make_unique<MidiParam> ("Mix", mixParam));

    qParam = addParam ("Q", juce::NormalisableRange<float> (0.0f, 1.0f));
    qParam->setRange (0.1f, 20.0f);
    qParam->setSkewFactorFromMidPoint (GraphicEQProcessorDetail::defaultQ);
    qParam->setDefaultValue (GraphicEQProcessorDetail::defaultQ, false);
    qParam->setParamValue (GraphicEQProcessorDetail::defaultQ);

    for (int k = 0; k < numBands; ++k)
    {
        // The hertz are cut to a whole number and become part of the identifier, so another band
        // count or frequency mapping would rename the stored parameters.
        const auto hertz = juce::String ((int) getBandFrequency (k, numBands));

        // The identifier ("0Band21") is what scenes store; the shown name can change freely.
        auto* gain = addParam (juce::String (k) + "Band " + hertz, juce::NormalisableRange<float> (0.0f, 1.0f));
        gain->setName ("Freq " + hertz);
        gain->setUnits ("dB");
        gain->setRange (-100.0f, 20.0f);
        gain->setSkewFactorFromMidPoint (0.0);
        gain->setDefaultValue (0.0f, false);
        gain->setParamValue (0.0f);
    }

    initParams();
}

float GraphicEQProcessor::getBandFrequency (int band, int bandCount) noexcept
{
    return SpectrumRange::convertSpectrumFullRange_Mel (20.0f, 20000.0f, (float) (band + 1) / (float) bandCount);
}

double GraphicEQProcessor::crossoverQ (float q) noexcept
{
    // The exponents take 0.1 to 0.4 and 20 to 1 (from ln(0.4 / 0.7071) / ln(0.1 / 0.7071) and
    // ln(1 / 0.7071) / ln(20 / 0.7071)).
    const auto ratio = (double) GraphicEQProcessorDetail::limitedQ (q) / (double) GraphicEQProcessorDetail::defaultQ;
    // Both powers give 1 at ratio 1, so the two halves meet at 0.7071; for q = 0.1 the ratio is
    // 0.1414, its power 0.566 and the result 0.4.
    return (double) GraphicEQProcessorDetail::defaultQ * std::pow (ratio, ratio < 1.0 ? 0.29127 : 0.10371);
}

void GraphicEQProcessor::setPlayHead (juce::AudioPlayHead* head)
{
    InternalPlugin::setPlayHead (head);
    fftProcessor.setPlayHead (head);
}

//==============================================================================
void GraphicEQProcessor::designBands (float q) noexcept
{
    designedQ = q;

    // Band k ends where band k + 1 begins: at band k's named frequency.
    for (int k = 0; k < numBands - 1; ++k)
        split.designCrossover (k, sampleRate, (double) getBandFrequency (k, numBands), crossoverQ (q));
}

void GraphicEQProcessor::prepareToPlay_internal (double rate, int blockSize)
{
    // Set before designBands(), which reads it; the design runs even for an unchanged Q because
    // the rate may differ.
    sampleRate = rate;
    designBands (GraphicEQProcessorDetail::limitedQ (qParam->getParamValue()));

    // 10 ms, which is 480 steps at 48000 Hz.
    split.setRampLength ((int) std::floor (0.01 * rate));
    fftProcessor.prepareToPlay (rate, blockSize);
}

void GraphicEQProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto n = buffer.getNumSamples();
    const auto channels = juce::jmin (2, buffer.getNumChannels());

    if (n == 0 || channels == 0)
        return;

    if (const auto q = GraphicEQProcessorDetail::limitedQ (qParam->getParamValue()); q != designedQ)
        designBands (q);

    // Targets go in before split.process(), which moves the ramps on; an unchanged target leaves
    // its ramp undisturbed.
    for (int k = 0; k < numBands; ++k)
        split.setTargetDecibels (k, getControlParameter (firstBandIndex + k)->getParamValue());

    split.process (buffer, channels, n, getControlGridOffset());

    // Fed directly: the analyser only records, and its framework stages would fade the audio
    // in when new.
    fftProcessor.processBlock_internal (buffer, midi);
}

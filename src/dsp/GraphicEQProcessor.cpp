#include "GraphicEQProcessor.h"

#include "GraphicEQUI.h"

#include "framework/InternalPluginType.h"
#include "framework/globals.h"

namespace
{
    constexpr float defaultQ = 0.70710677f;

    float limitedQ (float q) noexcept
    {
        return juce::jlimit (0.01f, 20.0f, q);
    }
}

GraphicEQProcessor::GraphicEQProcessor (int bandCount)
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
      numBands (juce::jmax (1, bandCount))
{
    pluginId = GRAPHIC_EQ_TYPE;

    addParam (std::make_unique<MidiParam> ("Mix", mixParam));

    qParam = addParam ("Q", juce::NormalisableRange<float> (0.0f, 1.0f));
    qParam->setRange (0.1f, 20.0f);
    qParam->setSkewFactorFromMidPoint (defaultQ);
    qParam->setDefaultValue (defaultQ, false);
    qParam->setParamValue (defaultQ);

    for (int k = 0; k < numBands; ++k)
    {
        const auto hertz = juce::String ((int) getBandFrequency (k, numBands));

        // The identifier ("0Band21") is what scenes store; the shown name can change freely.
        auto* gain = addParam (juce::String (k) + "Band " + hertz, juce::NormalisableRange<float> (0.0f, 1.0f));
        gain->setName ("Freq " + hertz);
        gain->setUnits ("dB");
        gain->setRange (-100.0f, 20.0f);
        gain->setSkewFactorFromMidPoint (0.0);
        gain->setDefaultValue (0.0f, false);
        gain->setParamValue (0.0f);

        bands.add (new GraphicEQBand());
    }

    initParams();
}

float GraphicEQProcessor::getBandFrequency (int band, int bandCount) noexcept
{
    return SpectrumRange::convertSpectrumFullRange_Mel (20.0f, 20000.0f, (float) (band + 1) / (float) bandCount);
}

juce::Component* GraphicEQProcessor::createNativeUI()
{
    return new GraphicEQUI (this);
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

    // Adjacent bands share their edge: band k ends where band k + 1 begins.
    for (int k = 0; k < numBands; ++k)
    {
        const auto lower = k > 0 ? (double) getBandFrequency (k - 1, numBands) : 0.0;
        const auto upper = k < numBands - 1 ? (double) getBandFrequency (k, numBands) : 0.0;
        bands.getUnchecked (k)->design (sampleRate, lower, upper, (double) q);
    }
}

void GraphicEQProcessor::prepareToPlay_internal (double rate, int blockSize)
{
    sampleRate = rate;
    designBands (limitedQ (qParam->getParamValue()));

    for (auto* band : bands)
        band->setRampLength ((int) std::floor (0.01 * rate));

    fftProcessor.prepareToPlay (rate, blockSize);
    sumBuffer.setSize (2, blockSize);
}

void GraphicEQProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto n = buffer.getNumSamples();
    const auto channels = juce::jmin (2, buffer.getNumChannels());

    if (n == 0 || channels == 0)
        return;

    if (const auto q = limitedQ (qParam->getParamValue()); q != designedQ)
        designBands (q);

    if (sumBuffer.getNumSamples() != n)
        sumBuffer.setSize (2, n, false, false, true);

    sumBuffer.clear();

    const float* input[2] { buffer.getReadPointer (0), buffer.getReadPointer (channels - 1) };
    float* sum[2] { sumBuffer.getWritePointer (0), sumBuffer.getWritePointer (1) };

    for (int k = 0; k < numBands; ++k)
    {
        auto& band = *bands.getUnchecked (k);
        band.setTargetDecibels (getControlParameter (firstBandIndex + k)->getParamValue());
        band.addTo (input, sum, channels, n);
    }

    for (int c = 0; c < channels; ++c)
        buffer.copyFrom (c, 0, sumBuffer, c, 0, n);

    // Fed directly: the analyser only records, and its framework stages would fade the audio
    // in when new.
    fftProcessor.processBlock_internal (buffer, midi);
}

/*
 * Splits a block into four bands at three gliding crossover frequencies, scales each band by a
 * smoothed gain and sums them back into the same buffer. Preparation sets the ramp lengths and the
 * first crossover design; after that each block sets the gain targets, splits, mixes and hands the
 * result to the analyser. The split also serves callers that bring their own band buffers, and it
 * moves the shared frequency glides, so it has to see consecutive segments of one stream.
 */
#include "MultiBandEQProcessor.h"


#include "framework/InternalPluginType.h"
#include "framework/Tolerance.h"
#include "framework/globals.h"

namespace
{
    // Contents are not kept, so callers must overwrite the whole buffer. The last argument reuses
    // the existing allocation when it is large enough, so only a block longer than any before
    // allocates.
    void fitToBlock (juce::AudioBuffer<float>& buffer, int numSamples)
    {
        if (buffer.getNumChannels() != 2 || buffer.getNumSamples() != numSamples)
            buffer.setSize (2, numSamples, false, false, true);
    }
}

MultiBandEQProcessor::MultiBandEQProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginId = MULTIBAND_EQ_TYPE;

    // Embedded in other effects and never a preset of its own in a slot.
    loadsDefaultPreset = false;

    // The order of the addParam calls must match ParameterIndex, since embedders address
    // parameters by index.
    addParam (std::make_unique<MidiParam> ("Mix", mixParam));

    const char* gainNames[numBands] { "Low", "Mid", "Mid Hi", "Hi" };
    for (int k = 0; k < numBands; ++k)
    {
        auto* gain = addParam (gainNames[k], juce::NormalisableRange<float> (0.0f, 1.0f));
        gain->setRange (-80.0f, 6.0f);
        gain->setUnits ("dB");
        gain->setSkewFactorFromMidPoint (0.0);
        gain->setDefaultValue (0.0f, false);
        gain->setParamValue (0.0f);
        gainParams[(size_t) k] = gain;
    }

    const auto addFrequency = [this] (const char* name, float hz)
    {
        auto* frequency = addParam (name, SpectrumRange::frequencyRange());
        frequency->setRange (20.0f, 20000.0f);
        frequency->setUnits ("Hz");
        frequency->setSkewFactor (0.3);   // kept with the range; the mel mapping itself has no skew
        frequency->setParamValue (hz);
        return frequency;
    };

    freqLoParam = addFrequency ("Freq Lo", 200.0f);
    freqHiParam = addFrequency ("Freq Hi", 8000.0f);

    initParams();
}

void MultiBandEQProcessor::setPlayHead (juce::AudioPlayHead* head)
{
    InternalPlugin::setPlayHead (head);
    fftProcessor.setPlayHead (head);
}

//==============================================================================
void MultiBandEQProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    // Ramps of 10 ms, 480 samples at 48 kHz. reset() also jumps to the previous target, so a ramp
    // cut short by a new preparation does not resume.
    for (auto& gain : bandGains)
        gain.reset ((int) std::floor (0.01 * sampleRate));

    // The frequencies start on their parameter values, without a glide, and must do so before
    // designCrossovers() reads them.
    for (auto [smoother, param] : { std::pair { &freqLo, freqLoParam }, std::pair { &freqHi, freqHiParam } })
    {
        smoother->reset ((int) std::floor (0.05 * sampleRate));
        smoother->setCurrentAndTargetValue (param->getParamValue());
    }

    crossovers.reset (sampleRate);
    designCrossovers();

    // Sized here so that blocks up to blockSize need no allocation on the audio thread.
    for (auto& band : bandBuffers)
        fitToBlock (band, blockSize);

    fftProcessor.prepareToPlay (sampleRate, blockSize);
}

// Uses the current points of the glides, not their targets, and does nothing until a sample rate
// is known.
void MultiBandEQProcessor::designCrossovers() noexcept
{
    const auto rate = getSampleRate();
    if (rate <= 0.0)
        return;

    const auto lo = (double) freqLo.getCurrentValue();
    const auto hi = (double) freqHi.getCurrentValue();

    crossovers.setCrossover (0, rate, lo);
    // The geometric mean is the midpoint on a logarithmic scale: 200 and 8000 Hz give about 1265
    // Hz.
    crossovers.setCrossover (1, rate, std::sqrt (juce::jmax (lo * hi, 1.0)));
    crossovers.setCrossover (2, rate, hi);
}

void MultiBandEQProcessor::followCrossovers() noexcept
{
    setTargetTolerant (freqLo, freqLoParam->getParamValue());
    setTargetTolerant (freqHi, freqHiParam->getParamValue());

    // One design per control block while either glides; the filters' own glides smooth in
    // between.
    if (freqLo.isSmoothing() || freqHi.isSmoothing())
    {
        // skip() lands exactly on the target when fewer steps remain, and the design follows it,
        // so the last design of a glide uses the final frequencies.
        freqLo.skip (ControlGrid::frames);
        freqHi.skip (ControlGrid::frames);
        designCrossovers();
    }
}

void MultiBandEQProcessor::splitIntoBands (const juce::AudioBuffer<float>& input, BandBuffers& bands, int controlOffset) noexcept
{
    const auto n = input.getNumSamples();

    for (auto& band : bands)
        fitToBlock (band, n);

    // A control block may arrive in several segments; stepping on each of them would run the
    // glides too fast, so later segments keep the current design.
    if (controlOffset == 0)
        followCrossovers();

    juce::AudioBuffer<float>* outputs[numBands] { &bands[0], &bands[1], &bands[2], &bands[3] };
    crossovers.split (input, outputs);
}

// The parameters are in dB and the smoothers hold linear factors: 0 dB is 1, and the lowest
// setting of -80 dB is 0.0001, not silence.
void MultiBandEQProcessor::setGainTargets() noexcept
{
    for (size_t k = 0; k < bandGains.size(); ++k)
        setTargetTolerant (bandGains[k], juce::Decibels::decibelsToGain (gainParams[k]->getParamValue()));
}

void MultiBandEQProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto n = buffer.getNumSamples();
    const auto channels = juce::jmin (2, buffer.getNumChannels());

    if (n == 0 || channels == 0)
        return;

    setGainTargets();
    // The split must come before any output is written, because the first band overwrites the
    // input in buffer.
    splitIntoBands (buffer, bandBuffers, getControlGridOffset());

    // For mono the second pointer stays null; the loops below stop at channels and never touch it.
    float* out[2] { buffer.getWritePointer (0), channels > 1 ? buffer.getWritePointer (1) : nullptr };

    for (size_t k = 0; k < bandBuffers.size(); ++k)
    {
        auto& gain = bandGains[k];
        const float* in[2] { bandBuffers[k].getReadPointer (0), bandBuffers[k].getReadPointer (1) };
        // The lowest band replaces the samples and the others add to them, so the buffer needs no
        // clearing.
        const auto first = k == 0;

        if (! gain.isSmoothing())
        {
            const auto g = gain.getTargetValue();

            for (int c = 0; c < channels; ++c)
            {
                if (first)
                    juce::FloatVectorOperations::copyWithMultiply (out[c], in[c], g, n);
                else
                    juce::FloatVectorOperations::addWithMultiply (out[c], in[c], g, n);
            }

            continue;
        }

        for (int i = 0; i < n; ++i)
        {
            // Drawn once per frame, outside the channel loop, so both channels share one gain and
            // the ramp advances by n samples, whatever the channel count.
            const auto g = gain.getNextValue();

            for (int c = 0; c < channels; ++c)
                out[c][i] = (first ? 0.0f : out[c][i]) + in[c][i] * g;
        }
    }

    // Fed directly: the analyser only records, and its framework stages would fade the audio
    // in when new.
    fftProcessor.processBlock_internal (buffer, midi);
}

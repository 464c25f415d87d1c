/*
 * Bends the pitch of the first two channels by reading them back from a delay line at a moving
 * distance. Each block is written into the line, the inherited LFO is rendered, and its left wave
 * steers the read for both channels; the result then replaces the input. The LFO has to stay at
 * full scale, because the sweep's width is worked out here from the delay and depth controls.
 */
#include "VibratoProcessor.h"

#include "BlockView.h"

#include "framework/InternalPluginType.h"

namespace
{
    // Reading one sample ahead of the one-sample trail of the swept read puts a zero sweep
    // exactly on the samples just written.
    constexpr float readInPlace = -1.0f;
}

VibratoProcessor::VibratoProcessor()
    : LfoEffectProcessor (VIBRATO_TYPE)
{
    enabledParam.setParamValue (1.0f);
    outputBuffer.clear();

    lfo.getGenerator().waveType = WaveGenerator::sine;
    lfo.getGenerator().triggerRefresh();

    addParam (std::make_unique<MidiParam> ("Mix", mixParam));

    auto* delay = addParam ("Delay", juce::NormalisableRange<float> (0.0f, 1.0f));
    delay->setMaxRange (10.0f, 40.0f);
    delay->setRange (10.0f, 40.0f);
    delay->setUnits ("ms");
    delay->updateValue (0.5f, false, 0.0);

    auto* depth = addParam ("Depth", juce::NormalisableRange<float> (0.0f, 1.0f));
    depth->setRange (0.0f, 100.0f);
    depth->setUnits ("%");
    depth->setParamValue (50.0f);

    // A quarter measure per cycle; the beat range puts a quarter measure at mid travel.
    auto* freq = addParam (std::make_unique<MidiParam> ("Freq", lfo.freq()));
    freq->setName ("Freq");
    freq->setUnits ("Hz");
    freq->setRange (0.1f, 10.0f);
    freq->updateValue (0.1f, false, 0.0);
    freq->setQProps (QuantizeBeat, { 1.0f / 64.0f, 2.0f, 0.0f, 0.32452f }, 0, false);
    freq->setBeatQuant (BeatQuantizations::common);
    freq->setUnits ("meas");
    freq->setParamValue (0.25f);

    addLfoParam ("Warp", WaveGenProcessor::skewIndex)->setName ("Skew");

    // The sweep's width is "Depth"; the LFO runs at full scale in plain units, never in dB.
    holdLfoAtFullScale();
    lfo.getGenerator().stereo = false;
    lfo.setBWLimited (false);

    for (int i = 0; i < getNumParams(); ++i)
        getControlParameter (i)->setModulationOn (true);

    initParams();
}

//==============================================================================
void VibratoProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    prepareLfo (sampleRate, blockSize);

    if (outputBuffer.getNumChannels() != 2 || outputBuffer.getNumSamples() != blockSize)
        outputBuffer.setSize (2, blockSize);
    outputBuffer.clear();

    // The longest sweep is twice 40 ms at full depth, 3840 samples at 48 kHz, well inside the
    // 96000 samples held here.
    delayLine.setLength ((int) (2.0 * sampleRate), blockSize);
}

void VibratoProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (enabledParam.getParamValue() == 0.0f)
        return;

    const auto n = buffer.getNumSamples();
    if (n <= 0)
        return;

    const auto delayMs = getControlParameter (delayIndex)->getParamValue();
    const auto depth = getControlParameter (depthIndex)->getValue();

    auto output = blockView (outputBuffer, n);
    output.clear();

    const auto delaySamples = delayMs * (float) getSampleRate() / 1000.0f;
    // The write comes before the read, since the sweep can come down to the very samples of this
    // block.
    delayLine.write (buffer);

    const auto& sweep = lfo.renderBlock (n, midi);
    // With 25 ms and 50 % at 48 kHz, the depth passed is 0.5 × 1200 = 600 samples. An LFO value of
    // 1 then reads in place, 0 reads 600 samples back and -1 reads 1200 back.
    delayLine.read (output, sweep.getReadPointer (0), n, depth * delaySamples, readInPlace);

    for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
        buffer.copyFrom (c, 0, output, c, 0, n);
}

//==============================================================================
void VibratoProcessor::loadScene (juce::ValueTree tree)
{
    LfoEffectProcessor::loadScene (tree);
    // Held again after the load, so that the full scale set in the constructor has the last word
    // over the LFO settings a scene brings.
    holdLfoAtFullScale();
}

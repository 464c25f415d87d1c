/*
 * Thickens the sound by adding a copy of the input whose delay keeps moving. The constructor sets
 * up the parameters, two of them built on the LFO's own, and preparing sizes the LFO, wet buffer
 * and delay line. Each block is then written to the line, read back along the LFO's output and
 * mixed with the input.
 */
#include "ChorusProcessor.h"

#include "BlockView.h"

#include "framework/InternalPluginType.h"

ChorusProcessor::ChorusProcessor()
    : LfoEffectProcessor (CHORUS_TYPE)
{
    wetBuffer.clear();

    // The order of the addParam calls has to match ParameterIndex, by which the rest of the class
    // looks parameters up.
    addParam (std::make_unique<MidiParam> ("Mix", mixParam));

    // One LFO cycle per quarter measure, on the grid of powers of two and their dotted and
    // triplet neighbours; a quarter of the beat range sits at mid travel.
    auto* freq = addParam (std::make_unique<MidiParam> ("Freq", lfo.freq()));
    freq->setRange (0.1f, 10.0f);
    freq->setUnits ("Hz");
    freq->setQProps (QuantizeBeat, { 0.125f, 2.0f, 0.0f, 0.43067655f }, 0, false);
    freq->setBeatQuant (BeatQuantizations::common);
    freq->setParamValue (0.25f);

    auto* delay = addParam ("Delay", juce::NormalisableRange<float> (0.0f, 1.0f));
    delay->setMaxRange (10.0f, 40.0f);
    delay->setRange (10.0f, 40.0f);
    delay->setUnits ("ms");
    delay->updateValue (0.5f, false, 0.0);

    auto* depth = addParam (std::make_unique<MidiParam> ("Amp", lfo.amp()));
    depth->setName ("Depth");
    depth->setMaxRange (0.0f, 100.0f);
    depth->setRange (0.0f, 100.0f);
    depth->updateValue (0.5f, false, 0.0);

    auto* stereo = addParam ("Stereo", juce::NormalisableRange<float> (0.0f, 1.0f));
    stereo->setRange (0.0f, 1.0f);
    stereo->getParam()->setIntegerOnly (true);
    stereo->midiTriggerMode = MidiParam::toggle;
    stereo->setParamValue (0.0f);

    // In an effect slot, where this processor's modulators run, they reach its parameters.
    for (int i = 0; i < getNumParams(); ++i)
        getControlParameter (i)->setModulationOn (true);

    lfo.getGenerator().stereo = true;
    lfo.refreshUnits();
    initParams();
}

// Only "Stereo" needs passing on: "Delay" and "Depth" are read afresh in each block.
void ChorusProcessor::parameterValueChanged (int index, float)
{
    if (index == stereoIndex)
        lfo.getGenerator().stereo = getControlParameter (stereoIndex)->getParamValue() != 0.0f;
}

//==============================================================================
void ChorusProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    prepareLfo (sampleRate, blockSize);

    if (wetBuffer.getNumChannels() != 2 || wetBuffer.getNumSamples() != blockSize)
    {
        // setSize leaves the new memory undefined, hence the clear.
        wetBuffer.setSize (2, blockSize);
        wetBuffer.clear();
    }

    delayLine.setLength ((int) sampleRate, blockSize);
}

void ChorusProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // While disabled the input passes unchanged, and neither the delay line nor the LFO advances.
    if (enabledParam.getParamValue() == 0.0f)
        return;

    const auto n = buffer.getNumSamples();
    if (n <= 0)
        return;

    const auto delayMs = getControlParameter (delayIndex)->getParamValue();
    const auto depth = getControlParameter (depthIndex)->getValue();
    // Depth is the normalised value, 0 to 1: at 0.5, 25 ms and 48 kHz the centre is 0.5 * 25 * 48
    // = 600 samples, which the sweep moves between 300 and 900.
    const auto depthSamples = depth * delayMs * (float) getSampleRate() / 1000.0f;

    auto wet = blockView (wetBuffer, n);
    wet.clear();

    // Written before the read, because a short delay reaches back to samples of this same block.
    delayLine.write (buffer);

    // The LFO's amplitude is "Depth": its values lie within ±Depth.
    const auto& sweep = lfo.renderBlock (n, midi);
    delayLine.read (wet, sweep.getReadPointer (0), n, depthSamples, 0.0f);

    mixDryWet (buffer, wet, n, dryGain, wetGain);
}

//==============================================================================
void ChorusProcessor::loadScene (juce::ValueTree tree)
{
    LfoEffectProcessor::loadScene (tree);

    auto* depth = getControlParameter (depthIndex);
    // Follows the base class's load, so that this unit and range hold whatever that load did to
    // the parameter.
    depth->setUnits ("%");
    depth->setMaxRange (0.0f, 100.0f);
    depth->setRange (0.0f, 100.0f);
    lfo.refreshUnits();
}

/*
 * Multiplies the first two channels by a gain that the inherited LFO moves. The constructor builds
 * the depth and rate controls on the LFO's own parameters, so the wave arrives already scaled by
 * the depth. Each block renders that wave first and then shifts and halves it into the gain.
 */
#include "TremoloProcessor.h"

#include "framework/InternalPluginType.h"

TremoloProcessor::TremoloProcessor()
    : LfoEffectProcessor (TREMOLO_TYPE)
{
    enabledParam.setParamValue (1.0f);

    lfo.getGenerator().waveType = WaveGenerator::sine;
    lfo.setBWLimited (true);

    addParam (std::make_unique<MidiParam> ("Mix", mixParam));

    auto* depth = addParam (std::make_unique<MidiParam> ("Amp", lfo.amp()));
    depth->setName ("Depth");
    depth->setUnits ("%");
    depth->setMaxRange (0.0f, 100.0f);
    depth->setRange (0.0f, 100.0f);
    depth->setParamValue (8.0f);

    // A quarter measure at mid travel of 1/256 to 1/2 measure; the "common" grid then locks
    // the rate to the transport.
    auto* freq = addParam (std::make_unique<MidiParam> ("Freq", lfo.freq()));
    freq->setName ("Freq");
    freq->setUnits ("Hz");
    freq->setRange (0.1f, 10.0f);
    freq->updateValue (0.1f, false, 0.0);
    // The last number is ln 0.5 / ln ((1/4 - 1/256) / (1/2 - 1/256)) = 0.98872.
    freq->setQProps (QuantizeBeat, { 1.0f / 256.0f, 0.5f, 0.0f, 0.98872f }, 0, false);
    freq->setBeatQuant (BeatQuantizations::common);

    addLfoParam ("Warp", WaveGenProcessor::skewIndex)->setName ("Skew");

    depth->setParamValue (8.0f);
    freq->setParamValue (0.1f);
    lfo.getGenerator().stereo = false;
    // The LFO caches how its rate is to be read, so it has to look again after the grid was set
    // above.
    lfo.refreshUnits();

    for (int i = 0; i < getNumParams(); ++i)
        getControlParameter (i)->setModulationOn (true);

    initParams();
}

void TremoloProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    prepareLfo (sampleRate, blockSize);
}

void TremoloProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto n = buffer.getNumSamples();
    if (n <= 0)
        return;

    if (lfo.getPlayHead() == nullptr)
        lfo.setPlayHead (getPlayHead());

    const auto& wave = lfo.renderBlock (n, midi);
    const auto offset = 1.0f - getControlParameter (depthIndex)->getValue();

    // At a depth of 8 % the gain runs from (-0.08 + 0.92) / 2 = 0.42 to (0.08 + 0.92) / 2 = 0.5.
    // Channels past the second keep their input.
    for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
    {
        const auto* w = wave.getReadPointer (c);
        auto* x = buffer.getWritePointer (c);

        for (int i = 0; i < n; ++i)
            x[i] *= (w[i] + offset) * 0.5f;
    }
}

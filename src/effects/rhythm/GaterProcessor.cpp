#include "GaterProcessor.h"

#include "framework/InternalPluginType.h"

GaterProcessor::GaterProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginId = CHANCE_GATE_TYPE;
    mixParam.setValue (1.0f);

    // After the attack the gate holds at the sustain level until a step does not fire.
    envelope->decayEnabled = false;

    addParam (std::make_unique<MidiParam> ("Attack", envelope->attackParam));
    addParam (std::make_unique<MidiParam> ("Release", envelope->releaseParam));

    envelope->sendChangeMessage();
    initParams();
}

GaterProcessor::~GaterProcessor() = default;

void GaterProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    envelope->setSampleRate ((int) sampleRate);
    gateNode.prepare (sampleRate);
}

int GaterProcessor::stepAt (double quarterNotes) noexcept
{
    // A pre-roll counts whole sixteenths before zero as negative steps, which never fire: even
    // the last sixteenth before the start (which truncation would call step 0) keeps the gate
    // shut until the music starts.
    if (quarterNotes < 0.0)
        return -1 - (int) (-quarterNotes * 4.0) % ProbabilitySequencer::numSteps;

    return (int) (quarterNotes * 4.0) % ProbabilitySequencer::numSteps;
}

void GaterProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto n = buffer.getNumSamples();

    // A change made to "Mix" elsewhere lasts one block at most.
    if (mixParam.getValue() != 1.0f)
        mixParam.setValue (1.0f);

    const auto position = sharedData->playHead.getPosition();
    const auto q = position.hasValue() ? position->getPpqPosition().orFallback (0.0) : 0.0;

    if (const auto step = stepAt (q); step != stepAt (lastPosition))
    {
        if (sequencer.stepFires (step))
            envelope->startPlaying (true);
        else
            envelope->stopPlaying (true);
    }

    lastPosition = q;

    envelope->refreshAllParams();
    const auto level = envelope->getValueAfter (n);

    gateNode.volume.updateValue (level, false, 0.0);
    gateNode.calculateCurrentVolume();
    gateNode.processAudio (buffer);
}

void GaterProcessor::loadScene (juce::ValueTree tree)
{
    sequencer.loadScene (tree);
}

void GaterProcessor::saveScene (juce::ValueTree tree)
{
    sequencer.saveScene (tree);
}

#include "SamplePlayer.h"

#include "framework/globals.h"
#include "ui/editor/SyncControl.h"

namespace
{
    MidiParam* setPlain (MidiParam* p, float lo, float hi, float value)
    {
        p->setMaxRange (lo, hi);
        p->setRange (lo, hi);
        p->setParamValue (value);
        return p;
    }
}

SamplePlayer::SamplePlayer()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    envelope.setSampleRate (44100);
    outNode.mute.setParamValue (0.0f);

    addPlayerParameters();
    initParams();
}

SamplePlayer::~SamplePlayer()
{
    stopLoadThreads();
}

void SamplePlayer::addPlayerParameters()
{
    const auto button = [this] (const juce::String& name) { return addParam (name, SpectrumRange::switchRange()); };
    const auto unit = [this] (const juce::String& name) { return addParam (name, juce::NormalisableRange<float> (0.0f, 1.0f)); };

    for (auto* name : { "Launch", "Record", "Play", "Stop", "Stack", "Clear" })
        button (name);

    for (int i = 0; i < numCues; ++i)
        button ("Cue" + juce::String (i + 1));

    for (int i = 0; i < numCues; ++i)
        unit ("Clear Cue" + juce::String (i + 1));

    for (auto* copied : { &outNode.volume, &outNode.pan, &outNode.mute, &outNode.solo })
    {
        const auto name = copied->getName (100);
        addParam (std::make_unique<MidiParam> (name.isNotEmpty() ? name : juce::String ("invalid"), *copied));
    }
    outNode.solo.setParamValue (0.0f);

    auto* stackDecay = setPlain (button ("Stack Decay"), 0.0f, 100.0f, 0.0f);
    stackDecay->setUnits ("%");
    stackDecay->setSkewFactorFromMidPoint (20.0);
    stackDecay->setDefaultValue (0.0f, true);

    const std::pair<MidiParam*, float> stages[] { { &envelope.attackParam, 0.0f }, { &envelope.decayParam, 0.0f },
                                                  { &envelope.sustainParam, 1.0f }, { &envelope.releaseParam, 0.02f } };
    for (auto [stage, start] : stages)
    {
        auto* copy = addParam (std::make_unique<MidiParam> (stage->getName(), *stage));
        copy->setDefaultValue (start, true);
        copy->updateValue (start, true, 0.0);
    }

    auto* tempo = setPlain (unit ("Tempo"), 0.125f, 8.0f, 1.0f);
    tempo->setSkewFactor (0.4);
    tempo->setParamValue (1.0f);
    tempo->setDefaultValue (1.0f, false);

    auto* pitch = setPlain (unit ("PitchSemis"), -12.0f, 12.0f, 0.0f);
    pitch->setUnits ("semis");
    pitch->setDefaultValue (0.5f, true);

    auto* speed = setPlain (unit ("Speed"), -24.0f, 24.0f, 0.0f);
    speed->setUnits ("semis");
    speed->setDefaultValue (0.5f, true);

    setPlain (unit ("Freq"), -64.0f, 64.0f, 1.0f)->setDefaultValue (0.5078125f, true);
    setPlain (unit ("Measure Length Base"), 0.125f, 32.0f, 1.0f);
    unit ("Slice Trigger");

    auto* sliceLength = setPlain (unit ("Slice Length"), 0.015625f, 16.0f, 0.25f);
    sliceLength->setUnits ("meas");
    sliceLength->setSkewFactor (0.2);
    sliceLength->setParamValue (0.25f);

    unit ("Slice Offset");
    unit ("Resync");
    unit ("Sync Position")->setDefaultValue (1.0f, true);

    auto* syncLock = unit ("Sync Lock");
    syncLock->setDefaultValue (1.0f, true);
    syncLock->setParamValue (1.0f);

    jassert (getNumParams() == numPlayerParams);
}

juce::Component* SamplePlayer::createNativeUI()
{
    return new SyncControl (this);
}

bool SamplePlayer::isParamOn (int index) const
{
    auto* p = getControlParameter (index);
    return p != nullptr && p->getParamValue() != 0.0f;
}

void SamplePlayer::setSyncedLength (float measures)
{
    if (measures == 0.0f || getPlayHead() == nullptr)
        return;

    getControlParameter (measureLengthBaseParam)->setParamValue (measures);

    if (isParamOn (syncLockParam) && ! isLoadingOrSaving())
        resync();
}

void SamplePlayer::resync()
{
    if (isLoadingOrSaving() || isParamOn (resyncParam))
        return;

    getControlParameter (resyncParam)->setParamValue (1.0f);
    getControlParameter (freqParam)->setParamValue (1.0f);
    getControlParameter (speedParam)->setParamValue (0.0f);
    getControlParameter (pitchSemisParam)->setParamValue (0.0f);
}

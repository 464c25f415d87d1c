#pragma once

#include "ProbabilitySequencer.h"
#include "framework/InternalPlugin.h"
#include "modulation/ADSRMod.h"

/** The chance gate (internal effect type 32, "Chance Gate"): chops its input in time with the
    shared transport. At each sixteenth-note step of the measure (the whole part of the
    transport's quarter-note position × 4, modulo 16) its sequencer decides by chance whether
    the gate opens; an attack/release envelope shapes the opening and closing, and the
    envelope's level drives the "Volume" of a gate stage through which the audio passes (level
    1 is +6 dB, the sustain level 0.5 is -12 dB, 0 is -80 dB).

    Parameters: 0 "Attack" and 1 "Release", copies sharing the envelope's own values. Scenes
    keep the step chances as "prob0" … "prob15" on the processor's tree.

    Threads: the audio thread runs the block and the envelope; the editor reads the sequencer
    on the message thread; loadScene runs on the load/save thread. Decisions happen once per
    block, at its start. The framework's "Mix" stays at 100 %: the gate is the whole effect. */
class GaterProcessor : public InternalPlugin
{
public:
    GaterProcessor();
    ~GaterProcessor() override;

    const juce::String getName() const override { return "Chance Gate"; }
    void releaseResources() override {}

    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    juce::Component* createNativeUI() override;

    void loadScene (juce::ValueTree) override;
    void saveScene (juce::ValueTree) override;

    ProbabilitySequencer& getSequencer() noexcept { return sequencer; }
    ADSRMod& getEnvelope() noexcept               { return *envelope; }
    /** The stage whose volume the envelope drives. */
    AudioNode& getGateNode() noexcept             { return gateNode; }

private:
    static int stepAt (double quarterNotes) noexcept;

    AudioNode gateNode { {} };
    ProbabilitySequencer sequencer;
    juce::ReferenceCountedObjectPtr<ADSRMod> envelope { new ADSRMod() };
    double lastPosition = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GaterProcessor)
};

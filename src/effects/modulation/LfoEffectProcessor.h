#pragma once

#include "WaveGenProcessor.h"

/** The stereo effect that an embedded audio-rate LFO drives: the tremolo, vibrato, chorus and
    flanger. It owns the LFO, hands it the host's play head (so that a measure-locked rate
    follows the transport) and keeps the LFO's wave settings in scenes under a child
    "WaveGenProcessor". The effect adds its parameters, some of them the LFO's own, and renders
    the LFO once a block.

    Threads: the audio thread prepares and renders the LFO with the block; scenes load and save
    on the message thread. */
class LfoEffectProcessor : public InternalPlugin
{
public:
    void setPlayHead (juce::AudioPlayHead*) override;
    void loadScene (juce::ValueTree) override;
    void saveScene (juce::ValueTree) override;

    WaveGenProcessor& getLFO() noexcept { return lfo; }

protected:
    /** Sets the effect's type number and its stereo buses; the LFO loads no default preset. */
    explicit LfoEffectProcessor (int typeNumber);

    /** Stereo in and out at this rate and block size, and the LFO prepared alike. */
    void prepareLfo (double sampleRate, int blockSize);

    /** Holds the LFO's amplitude at full scale in plain units, for an effect whose own
        "Depth" sets the sweep's width. */
    void holdLfoAtFullScale();

    /** Adds a parameter that drives one of the LFO's own parameters. */
    MidiParam* addLfoParam (const juce::String& identifier, int lfoParameterIndex);

    WaveGenProcessor lfo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoEffectProcessor)
};

/** Adds a wet signal to the block at `wetGain` over the dry signal at `dryGain`; a block
    marked silent takes the wet signal alone. */
void mixDryWet (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& wet, int n, float dryGain, float wetGain);

#pragma once

#include "framework/InternalPlugin.h"
#include "modulation/ADSRMod.h"

/** The clip player: an instrument processor that plays one audio clip, jumps to hot cues,
    records loops and follows the host's tempo and measure.

    So far it holds its 42 host parameters, in the order the host, MIDI learn and its panels
    know them by, its gain envelope, and the part of tempo sync that sets a loop's length in
    measures. Playback, recording and the clip itself are still to come; until then its block
    leaves the signal as the framework hands it over and a resync ends where a loaded clip
    would be needed.

    Parameters change on any thread through MidiParam; the operations here run on the message
    thread. */
class SamplePlayer : public InternalPlugin
{
public:
    /** Positions in the parameter list. */
    enum ParamIndex
    {
        launchParam = 0, recordParam, playParam, stopParam, stackParam, clearParam,
        firstCueParam = 6, firstClearCueParam = 14, numCues = 8,
        volumeParam = 22, panParam, muteParam, soloParam,
        stackDecayParam = 26,
        attackParam = 27, decayParam, sustainParam, releaseParam,
        tempoParam = 31, pitchSemisParam, speedParam, freqParam, measureLengthBaseParam,
        sliceTriggerParam, sliceLengthParam, sliceOffsetParam,
        resyncParam = 39, syncPositionParam, syncLockParam,
        numPlayerParams
    };

    SamplePlayer();
    ~SamplePlayer() override;

    const juce::String getName() const override { return "Sample Player"; }
    void releaseResources() override {}
    void prepareToPlay_internal (double, int) override {}
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

    /** The player's tempo and key panel, until its transport strip exists. */
    juce::Component* createNativeUI() override;

    /** Makes the loop last that many measures ("Measure Length Base") when the player runs
        under a host's play head, resynchronising when "Sync Lock" is on. 0 changes nothing. */
    void setSyncedLength (float measures);

    /** Puts the playback controls back to neutral ("Freq" 1, "Speed" and "PitchSemis" 0) and
        latches "Resync" on; nothing while loading or saving or while "Resync" is still on. */
    void resync();

    bool isParamOn (int index) const;

    /** The gain envelope whose stages parameters 27 to 30 share. */
    ADSRMod envelope;

private:
    void addPlayerParameters();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePlayer)
};

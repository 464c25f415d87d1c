#pragma once

#include "MidiParam.h"
#include "MySharedData.h"
#include "LevelRing.h"
#include "dsp/LockFreeQueue.h"

#include <cstring>

/** The volume, pan, mute and solo stage at every processor's input and output (and the base
    of every hosted effect). Each block it ramps two gains, one per channel, a step per frame,
    meters both channels and, when a view draws them, copies the processed samples into two
    queues. */
class AudioNode
{
public:
    explicit AudioNode (const juce::String& name);

    /** Applies the gains to the block. takeSettings: the gains head for what the settings
        ask now; otherwise they keep heading where they were (a block within a control block,
        whose start took the settings). */
    void processAudio (juce::AudioBuffer<float>&, bool takeSettings = true);
    void processMidi (juce::MidiBuffer& midi, juce::MidiBuffer& out);

    void calculateCurrentVolume();
    void calcCurrentPanAndMuteOnly();
    void refreshIfNeeded();

    /** Makes room in the meters for the rate's window; called when the owner prepares, so that
        the audio thread never allocates. */
    void prepare (double sampleRate);

    /** Whether the node meters what passes: on unless its owner switches it off. A node nobody
        shows (one inside each synthesizer voice) holds no meter memory and reads silence.
        Not on the audio thread. */
    void setMetered (bool shouldMeter);
    void setFadeSpeed (float milliseconds);
    void scaleVolumeTarget (float scale) noexcept { volumeScale = scale; }

    /** True when processAudio() would leave the audio as it is and has no scope to feed: not
        muted, at 0 dB and centred, and both gains settled at one. Audio thread. */
    bool passesUnchanged() const noexcept;

    float getOutputLevel (int channel) const noexcept;
    float getPeakLevel (int channel) const noexcept;

    void loadScene (juce::ValueTree);
    void saveScene (juce::ValueTree);
    void loadSettings (juce::ValueTree);

    void setIcons();
    void loadTriggerIcons();

    const juce::String& getName() const noexcept { return name; }
    void setName (const juce::String& newName) { name = newName; }
    int getNodeNumber() const noexcept { return nodeNumber; }

    juce::SharedResourcePointer<MySharedData> sharedData;
    LevelRing leftMeter { 1024 }, rightMeter { 1024 };
    bool metered = true;

    /** The processed samples of each channel for a view that draws them (an oscilloscope);
        null until keepScopes(). */
    LockFreeQueue::Ptr leftScope, rightScope;
    static constexpr int scopeSize = 10000;

    /** Makes the two scope queues: the owner of a view that reads them calls it when it is
        made, before any block runs. Nodes nobody draws keep none. */
    void keepScopes();

    MidiParam volume { "Volume", { -80.0f, 6.0f } };
    MidiParam pan { "Pan", { -100.0f, 100.0f } };
    MidiParam mute { "Mute", { 0.0f, 1.0f } };
    MidiParam solo { "Solo", { 0.0f, 1.0f } };

private:
    static float dbToGain (float db) noexcept;
    void applyGainTargets (float left, float right) noexcept;

    float volumeScale = 1.0f;

    // The settings the gain targets were last worked out from, and those targets.
    struct GainSettings
    {
        float mute, pan, volume, scale;

        // Bit for bit: the same bits give the same gains (unlike ==, which never holds for NaN).
        bool sameAs (const GainSettings& other) const noexcept { return std::memcmp (this, &other, sizeof (*this)) == 0; }
    };
    GainSettings lastSettings {};
    bool gainsKnown = false;
    float lastLeft = 0.0f, lastRight = 0.0f;
    juce::SmoothedValue<float> leftGain { 0.0f }, rightGain { 0.0f };
    float fadeSpeed = 100.0f;
    int lastBlockSize = 0;
    int lastRate = 0;
    juce::String name;
    int nodeNumber;

    JUCE_DECLARE_NON_COPYABLE (AudioNode)
};

#pragma once

#include "MidiParam.h"
#include "MySharedData.h"
#include "LevelRing.h"
#include "ViewFeed.h"
#include "dsp/LockFreeQueue.h"

#include <cstring>

/** The volume, pan, mute and solo stage at every processor's input and output (and the base
    of every hosted effect). Each block it ramps two gains, one per channel, a step per frame,
    and while views are attached meters both channels and copies the processed samples into
    two queues: the meters and the queues exist only while a view reads them (see ViewFeed), so
    the many nodes nobody shows cost neither memory nor time. */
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

    /** Makes room in the meters (those that exist and those a view makes later) for the
        rate's window; called when the owner prepares, so that the audio thread never
        allocates. */
    void prepare (double sampleRate);

    void setFadeSpeed (float milliseconds);
    void scaleVolumeTarget (float scale) noexcept { volumeScale = scale; }

    /** True when processAudio() would leave the audio as it is and has no scope to feed: not
        muted, at 0 dB and centred, and both gains settled at one. Audio thread. */
    bool passesUnchanged() const noexcept;

    /** Takes the settings as processAudio would (with takeSettings at the start of a control
        block) and answers whether processing silence now would leave it silent and change
        nothing but its meters, which restFrames feeds: no gain ramps and no scope is fed.
        Audio thread. */
    bool restsOnSilence (bool takeSettings);

    /** What processAudio gives the meters for a block of silence that this node rests on
        (see restsOnSilence), numChannels wide: zeros, pushed only until the meters hold
        nothing else. Audio thread. */
    void restFrames (int numFrames, int numChannels) noexcept;

    /** The RMS and the peak of the last 100 ms of channel 0, 1 or both (-1), while a view is
        attached to the meters; 0 otherwise. Not on the audio thread. */
    float getOutputLevel (int channel) const noexcept;
    float getPeakLevel (int channel) const noexcept;

    /** Both channels' meter rings. */
    struct Meters
    {
        explicit Meters (int room) : left (room), right (room) {}
        LevelRing left, right;
    };

    /** The processed samples of each channel, for a view that draws them (an oscilloscope). */
    struct Scopes
    {
        LockFreeQueue left { scopeSize }, right { scopeSize };
    };

    static constexpr int scopeSize = 10000;

    /** Views that show the levels attach here (an AudioLevelIndicator does). */
    ViewFeed<Meters>& getMeterFeed() noexcept   { return meters; }

    /** Views that draw the samples attach here. */
    ViewFeed<Scopes>& getScopeFeed() noexcept   { return scopes; }

    void loadScene (juce::ValueTree);
    void saveScene (juce::ValueTree);
    void loadSettings (juce::ValueTree);

    void setIcons();
    void loadTriggerIcons();

    const juce::String& getName() const noexcept { return name; }
    void setName (const juce::String& newName) { name = newName; }
    int getNodeNumber() const noexcept { return nodeNumber; }

    juce::SharedResourcePointer<MySharedData> sharedData;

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

    // The meters' room (from prepare) and window (the device's rate, from the audio thread),
    // for meters a view makes later.
    std::atomic<int> meterRoom { 4410 }, meterWindow { 0 };
    ViewFeed<Meters> meters { [this] { return makeMeters(); } };
    ViewFeed<Scopes> scopes { [] { return std::make_unique<Scopes>(); } };
    std::unique_ptr<Meters> makeMeters() const;

    /** Feeds the meters a view follows, if any: the window first, then push (ring, channel)
        for each channel the block has. Audio thread. */
    template <typename Push>
    void feedMeters (int numChannels, Push&& push) noexcept;

    juce::String name;
    int nodeNumber;

    JUCE_DECLARE_NON_COPYABLE (AudioNode)
};

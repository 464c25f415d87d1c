#pragma once

#include "AutoMod.h"

/** The ADSR envelope modulator (kind 3), with a curvature control for each sloped segment.

    In a modulator slot it runs through processAutomation: a state triggers when its input
    rises above the trigger level and releases when it falls below it, so every synthesizer
    voice gets its own envelope. Effects that embed one drive its current state directly
    (startPlaying, stopPlaying, getValueAfter, applyToBlock, reset).

    Times advance at the rate an embedding owner gave with setSampleRate, or else at the
    process's working rate, so an envelope in a slot keeps its times at any host rate. */
class ADSRMod : public AutoMod,
                public juce::ChangeListener,
                public juce::ChangeBroadcaster
{
public:
    enum EnvPhase
    {
        idle = 0,
        attack = 1,
        decay = 2,
        sustain = 3,
        release = 4
    };

    ADSRMod();
    ~ADSRMod() override;

    void processAutomation (const ModState::Ptr& state) override;
    void loadScene (juce::ValueTree tree) override;
    void saveScene (juce::ValueTree tree) override;
    juce::Component* getEditor() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==========================================================================
    /** A rate above 0 replaces the working rate for this envelope; others are ignored. */
    void setSampleRate (int rate);
    float getSampleRate() const noexcept;

    /** Takes the times and the sustain from their parameters, as the message thread does when
        one of them changes; owners that play the envelope call it on the audio thread at the
        start of each block, so that what they play does not wait for that thread. */
    void refreshAllParams();
    void setAttack (float ms) noexcept;
    void setDecay (float ms) noexcept;
    void setRelease (float ms) noexcept;
    void setSustain (float level) noexcept;

    void startPlaying (bool fromZero);
    void stopPlaying (bool withRelease);
    float getValueAfter (int numSamples);
    /** Multiplies channels 0 and 1 by the envelope, advanced sample by sample; an idle
        envelope at zero clears the buffer instead. */
    void applyToBlock (juce::AudioBuffer<float>& buffer);
    void reset();

    bool isPlaying() const noexcept;
    bool isInRelease() const noexcept;
    float getCurrentEnvelopValue() const noexcept;

    float getEnvelopeAtTime (EnvPhase phase, float ms) const noexcept;
    float getEnvelopeAtTime (ModState::Ptr state) const noexcept;

    //==========================================================================
    std::atomic<float> attackMs { 1000.0f }, decayMs { 1000.0f }, releaseMs { 1000.0f };
    std::atomic<float> lastInput { 0.0f };
    std::atomic<float> triggerLevel { 0.5f };
    std::atomic<bool> applyEnabled { true };
    std::atomic<float> sustainLevel { 0.1f };
    std::atomic<bool> decayEnabled { true };

    MidiParam attackParam { "Attack", { 0.0f, 1.0f } };
    MidiParam decayParam { "Decay", { 0.0f, 1.0f } };
    MidiParam sustainParam { "Sustain", { 0.0f, 1.0f } };
    MidiParam releaseParam { "Release", { 0.0f, 1.0f } };
    MidiParam attackSlopeParam { "Attack Slope", { 0.0f, 1.0f } };
    MidiParam decaySlopeParam { "Decay Slope", { 0.0f, 1.0f } };
    MidiParam releaseSlopeParam { "Release Slope", { 0.0f, 1.0f } };

    static constexpr float minTimeMs = 0.1f;
    static constexpr float maxTimeMs = 10000.0f;

private:
    /** The envelope's settings read once, so that a block does not read them per sample. */
    struct Shape
    {
        float attackMs, decayMs, releaseMs, sustain, attackBend, decayBend, releaseBend;
        float valueAt (int phase, float ms, float releaseStart) const noexcept;
    };

    Shape currentShape() const noexcept;
    float envelopeValue (int phase, float ms, float releaseStart) const noexcept;
    float phaseTimeContinuingFrom (int phase, float current) const noexcept;
    float timeFromParam (const MidiParam&, float currentMs) const;
    float levelFromParam (const MidiParam&) const;
    void trigger (ModState&) noexcept;
    /** Moves a state on by some samples and returns its new value (getValueAfter without
        the display queue, which a per-sample caller would flood). */
    float advance (ModState&, int numSamples) noexcept;
    void render (ModState&) noexcept;

    std::array<MidiParam*, 9> sceneParams() noexcept;

    // 0 until an owner sets a rate of its own.
    std::atomic<float> ownSampleRate { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ADSRMod)
};

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>

/** A small output limiter that processors run at the end of their block.

    It follows a peak-hold level in dB, computes the gain that brings that level down to the
    threshold, and moves the applied gain there along linear ramps: an attack ramp when the
    gain must fall and a release ramp when it may rise. Channels 0 and 1 are measured (their
    mean magnitude) and scaled; further channels pass untouched.

    The settings are written from the message thread (a panel) or the owner's load thread
    while the audio thread reads them, so each is held as an atomic; the ramp state belongs
    to the audio thread. A scene load sends a change message so panels can follow it. */
class SimpleLimiter : public juce::ChangeBroadcaster
{
public:
    SimpleLimiter() = default;
    ~SimpleLimiter() override = default;

    /** Attack ramp length in samples; a peak is then held for half of it. */
    void setAttack (float samples) noexcept;
    void setRelease (float samples) noexcept          { release = samples; }
    void setThreshold (float dB) noexcept             { threshold = dB; }
    void setHold (float samples) noexcept             { holdLength = (int) samples; }

    /** Limits channels 0 and 1 of the block in place; does nothing while switched off. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** Reads "useLimiter", "limThreshold", "limAtt" and "limRel" from the owner's scene tree
        (defaults on, -6 dB, 250 and 10000 samples), then sends a change message. */
    void loadScene (juce::ValueTree tree);

    /** Writes the same four keys beside the owner's own keys. */
    void saveScene (juce::ValueTree tree) const;

    /** The gain applied to the last sample, for gain-reduction displays. */
    float getAppliedGain() const noexcept             { return appliedGain; }

    std::atomic<bool> useLimiter { true };
    std::atomic<float> attack { 100.0f };      // samples
    std::atomic<float> release { 10000.0f };   // samples
    std::atomic<float> threshold { -6.0f };    // dB
    std::atomic<int> holdLength { 50 };        // samples a peak is held

private:
    std::atomic<float> appliedGain { 1.0f };

    // Audio-thread state, kept from block to block.
    juce::SmoothedValue<float> gainRamp;
    bool attacking = true;
    float heldLevel = 0.0f;   // dB
    int holdCounter = 0;

    void startRamp (float lengthInSamples, float fromGain) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleLimiter)
};

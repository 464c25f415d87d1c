#pragma once

#include "AutoMod.h"

/** The envelope follower modulator (kind 2): follows the level of its state's input in
    decibels, maps a decibel range (-60 to 0 dB at first) linearly onto 0 to 1, holds peaks for
    "Hold" and smooths the result with separate attack and release times. Its output is
    unipolar whatever "Range" says. */
class EnvFollMod : public AutoMod
{
public:
    EnvFollMod();
    ~EnvFollMod() override;

    void processAutomation (const ModState::Ptr& state) override;
    void loadScene (juce::ValueTree tree) override;
    void saveScene (juce::ValueTree tree) override;
    juce::Component* getEditor() override;

    /** A level in dB on the follower's 0 to 1 scale. A range whose ends meet is a threshold:
        levels at or above it give 1, levels below it 0, so the output is always a number. */
    float normalise (float db) const noexcept;

    /** Written by the editor's range control while the audio thread reads them. */
    std::atomic<float> rangeMinDb { -60.0f }, rangeMaxDb { 0.0f };

    MidiParam attackParam { "Attack", { 0.0f, 1.0f } };
    MidiParam releaseParam { "Release", { 0.0f, 1.0f } };
    MidiParam attackSlopeParam { "Attack Slope", { 0.0f, 1.0f } };   // kept in scenes only
    MidiParam releaseSlopeParam { "Release Slope", { 0.0f, 1.0f } }; // kept in scenes only
    MidiParam holdParam { "Hold", { 0.0f, 1.0f } };

private:
    std::array<MidiParam*, 7> sceneParams() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvFollMod)
};

#pragma once

#include "PreDelayRing.h"

#include "dsp/AutoFilterProcessor.h"
#include "effects/EmbeddingEffect.h"

#include <atomic>

/** The reverb (internal effect type 10, "Reverb"): the block goes through a juce::Reverb used
    fully wet, then an embedded auto filter whose frequency a locked LFO of this processor
    sweeps, then a pre-delay of up to 200 ms (in milliseconds at the device rate), and is
    added at half level to the block. The framework's dry/wet stage then blends by "Mix":
    out = x + 0.5 · Mix · wet, so "Mix" 0 gives the input back unchanged.

    Parameter order (editors and MIDI maps address them by index; the identifiers are the
    scene keys): 0 "Mix", 1 "PreDelay", 2 "Size", 3 "Damping", 4 "Width", 5 "Freeze",
    6 "Filter Enabled", 7 "Filter Mix", 8 "Freq" ("FilterFreq"), 9 "Q" ("FilterRes"),
    10 "Filter Gain", 11 "LFO F" ("FilterLFOFreq"), 12 "LFO %" ("FilterLFO"), 13 "Filter LFO
    Skew", 14 "Filter LFO Phase"; 7 to 14 form the group "Filter". 6 to 10 share the filter's
    values; 11 to 14 share those of the LFO in modulator slot 0, which drives "Freq" at 0.5.
    Scenes keep the filter whole in a child "AutoFilter".

    Threads: the audio thread runs the block. "Size", "Damping", "Width" and "Freeze" may
    change on any thread; they are handed to the audio thread, which gives them to the reverb
    at its next block, so the reverb's settings never change under its processing. */
class ReverbProcessor : public EmbeddingEffect
{
public:
    enum ParameterIndex
    {
        mixIndex = 0,
        preDelayIndex,
        sizeIndex,
        dampingIndex,
        widthIndex,
        freezeIndex,
        filterEnabledIndex,
        filterMixIndex,
        filterFreqIndex,
        filterResIndex,
        filterGainIndex,
        lfoFreqIndex,
        lfoAmpIndex,
        lfoSkewIndex,
        lfoPhaseIndex
    };

    static constexpr float lfoDepth = 0.5f;
    static constexpr float wetGain = 0.5f;
    static constexpr double preDelayRingSeconds = 0.5;

    ReverbProcessor();

    const juce::String getName() const override { return "Reverb"; }
    void releaseResources() override {}

    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void parameterValueChanged (int index, float value) override;
    juce::Component* createNativeUI() override;
    void loadScene (juce::ValueTree) override;
    void saveScene (juce::ValueTree) override;

    AutoFilterProcessor& getFilter() noexcept      { return filter; }

    /** The LFO modulator that sweeps the filter's "Freq" (its kind is locked). */
    AutoMod::Ptr getFilterLFO() const noexcept     { return filterLFO; }

    /** Views that show the filter's spectrum hold its analysis on while they exist; it is off
        while none does. Message thread. */
    void addFilterView();
    void removeFilterView();

    /** The settings the reverb runs with (audio thread; tests read them between blocks). */
    const juce::Reverb::Parameters& getReverbSettings() const noexcept { return settings; }

private:
    void takeSettingsFromParameters();
    void attachFilterLFO();

    std::unique_ptr<juce::Reverb> reverb { std::make_unique<juce::Reverb>() };
    juce::Reverb::Parameters settings;
    AutoFilterProcessor filter;
    juce::AudioBuffer<float> wetBuffer;
    PreDelayRing preDelay;
    AutoMod::Ptr filterLFO;
    int filterViews = 0;

    // Written wherever the parameters change, read by the audio thread.
    std::atomic<float> pendingRoomSize { 0.5f }, pendingDamping { 0.5f }, pendingWidth { 1.0f }, pendingFreeze { 0.0f };
    std::atomic<bool> settingsPending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbProcessor)
};

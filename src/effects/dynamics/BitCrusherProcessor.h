#pragma once

#include "dsp/AutoFilterProcessor.h"
#include "dsp/LockFreeQueue.h"
#include "effects/EmbeddingEffect.h"
#include "effects/modulation/StereoizerProcessor.h"

#include <vector>

/** The bit crusher (internal effect type 17, "BitCrusher"). Each block it quantises every
    sample towards zero to a multiple of 2^-"Bits", holds groups of "Rate Redux" samples
    counted on from block to block, adds Gaussian noise ("Noise" dB, optionally shaped by the
    crushed left channel) filtered by an embedded auto filter whose cutoff an LFO of its own
    sweeps, narrows the image by mid/side mixing below 100 % "Spread" or widens it through an
    embedded stereo widener above, and feeds every tenth output sample of each channel to two
    display queues.

    Parameter order (views and MIDI maps address parameters by index): 0 "Enabled" and 1 "Mix"
    (copies sharing the framework's), 2 "Noise", 3 "Bits", 4 "Rate Redux" (identifier
    "RateReduction"), 5 "Noise Mode", 6 "Spread", 7 to 11 copies of the noise filter's
    "Enabled", "Mix", "Freq", "Res" and "Gain" ("Filter ..."), 12 to 15 the LFO's "Freq",
    "Amp", "Skew" and "Phase". Scenes keep the filter's whole state in a child "filter" and the
    widener's phase seed in "stereoSeed"; the LFO lives in one of this processor's modulator slots, with its amount on "Filter Freq".

    Threads: the audio thread runs the block, with everything it calls on the embedded filter
    and widener; views read the display queues on the message thread. Each instance draws its
    noise from a generator of its own, started at each preparation from the widener's phase
    seed, so that a render and a restored session give the same noise. The block allocates
    only when it is longer than any block before it. */
class BitCrusherProcessor : public EmbeddingEffect
{
public:
    enum ParameterIndex
    {
        enabledIndex = 0,
        mixIndex,
        noiseIndex,
        bitsIndex,
        rateReductionIndex,
        noiseModeIndex,
        spreadIndex,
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

    BitCrusherProcessor();

    const juce::String getName() const override { return "BitCrusher"; }

    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    juce::Component* createNativeUI() override;

    void loadScene (juce::ValueTree) override;
    void saveScene (juce::ValueTree) override;

    AutoFilterProcessor& getNoiseFilter() noexcept     { return filter; }
    StereoizerProcessor& getStereoizer() noexcept      { return stereoizer; }

    /** The LFO that sweeps the noise filter (its kind is locked), or null while the modulator
        slots are being rebuilt. */
    AutoMod::Ptr getFilterLFO() const;

    /** Every tenth output sample of channel 0 and of channel 1, for a goniometer. */
    LockFreeQueue::Ptr displayQueueL { new LockFreeQueue() }, displayQueueR { new LockFreeQueue() };

    static constexpr float lfoDepthOnFilterFreq = 0.5f;

private:
    /** Finds or makes the LFO on "Filter Freq", locks its kind and links parameters 12 to 15
        to it; an LFO made here gets the standard depth. */
    void attachFilterLFO();
    void resizeBlockStorage (int numSamples);
    void crush (float* samples, int n, float step, int hold, float& held) const noexcept;
    void addNoise (int n, float gain, bool shapedByInput, juce::MidiBuffer&);
    float nextNormal() noexcept;
    void spread (juce::MidiBuffer&);
    void feedDisplay (int n) noexcept;

    juce::AudioBuffer<float> noiseBuffer { 2, 512 };
    AutoFilterProcessor filter;
    StereoizerProcessor stereoizer;
    int displayPhase = 0;
    juce::AudioBuffer<float> workBuffer { 2, 512 };

    // Carried from block to block, so that the sound does not depend on the blocks' lengths:
    // the place within the running group of held samples and each channel's held value, and
    // the second value of the last pair of noise draws.
    int holdPosition = 0;
    float heldValues[2] {};
    juce::Random noiseRandom;
    float spareNormal = 0.0f;
    bool hasSpareNormal = false;

    MidiParam* noise = nullptr;
    MidiParam* bits = nullptr;
    MidiParam* rateReduction = nullptr;
    MidiParam* noiseMode = nullptr;
    MidiParam* spreadParam = nullptr;
    MidiParam* filterFreq = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BitCrusherProcessor)
};

#pragma once

#include "ChorusProcessor.h"
#include "FlangerProcessor.h"
#include "StereoizerProcessor.h"
#include "WaveGenProcessor.h"

#include "dsp/LockFreeQueue.h"
#include "effects/EmbeddingEffect.h"

/** The ring modulator ("RingMod", internal effect type 35): out = 2 × in × carrier, per
    channel, the carrier being an embedded band-limited stereo sine LFO (its right channel a
    quarter cycle ahead) whose rate starts at one measure per cycle on the "straight" beat
    grid. Three embedded stages, each off at first, have their switches and some controls
    among its parameters: a stereoizer on the carrier (decorrelating its two channels), then
    a flanger and a chorus on the product, in that order. Every sixteenth sample the sum of
    the carrier's and the output's left values feeds the circle scope's queue.

    Parameter order (copies sharing the values of their sources): 0 "Enabled", 1 "Mix",
    2 "Freq", 3 "Warp", 4 "Phase", 5 "Tone", 6 "ToneDepth" (the carrier's), 7 "Flanger
    Enable", 8 "Flanger Mix", 9 "Flanger F", 10 "Flanger Feedback", 11 "Chorus Enable",
    12 "Chorus Mix", 13 "Chorus F", 14 "Chorus Depth", 15 "Stereo Enable", 16 "Stereo Mix",
    17 "Stereo Width", 18 "Stereo Min", 19 "Stereo Max".

    Scenes: a child "LFO" with the carrier's whole state, the chorus LFO's generator keys in a
    child "WaveGenProcessor", and the flanger LFO's in a child "Flanger" (older scenes without
    it give the flanger the shared child's keys).

    Threads: the audio thread runs the block and the embedded blocks inside it, without
    further locks; the circle scope drains the queue on the message thread. It counts as
    loading while any embedded processor loads. */
class RingModProcessor : public EmbeddingEffect
{
public:
    enum ParameterIndex
    {
        enabledIndex = 0,
        mixIndex,
        freqIndex,
        warpIndex,
        phaseIndex,
        toneIndex,
        toneDepthIndex,
        flangerEnableIndex,
        flangerMixIndex,
        flangerFreqIndex,
        flangerFeedbackIndex,
        chorusEnableIndex,
        chorusMixIndex,
        chorusFreqIndex,
        chorusDepthIndex,
        stereoEnableIndex,
        stereoMixIndex,
        stereoWidthIndex,
        stereoMinIndex,
        stereoMaxIndex
    };

    static constexpr int displayDecimation = 16;

    RingModProcessor();

    const juce::String getName() const override { return "RingMod"; }

    void releaseResources() override {}
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    juce::Component* createNativeUI() override;
    void loadScene (juce::ValueTree) override;
    void saveScene (juce::ValueTree) override;

    WaveGenProcessor& getCarrier() noexcept         { return carrier; }
    StereoizerProcessor& getStereoizer() noexcept   { return stereoizer; }
    FlangerProcessor& getFlanger() noexcept         { return flanger; }
    ChorusProcessor& getChorus() noexcept           { return chorus; }

    /** The carrier of the last block, as the product used it (after the stereoizer). */
    const juce::AudioBuffer<float>& getCarrierBuffer() const noexcept { return carrierBuffer; }

    /** Carrier plus output, left channel, every sixteenth sample. */
    LockFreeQueue::Ptr displayQueue { new LockFreeQueue (512) };

private:
    bool isOn (int index) const noexcept { return getControlParameter (index)->getParamValue() != 0.0f; }
    void feedDisplay (int numSamples) noexcept;

    WaveGenProcessor carrier;
    StereoizerProcessor stereoizer;
    FlangerProcessor flanger;
    ChorusProcessor chorus;
    juce::AudioBuffer<float> carrierBuffer { 2, 1000 }, work { 2, 1000 };
    int displayPhase = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RingModProcessor)
};

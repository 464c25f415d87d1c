#pragma once

#include "LfoEffectProcessor.h"
#include "SweptDelayLine.h"

#include "dsp/LockFreeQueue.h"

/** The flanger (internal effect type 8, "Flanger"). A feedback echo, one sixteenth of a
    measure long, is added to the input; the sum goes into a delay line and a copy is read
    back 2000 samples plus a delay the embedded LFO sweeps (full width "Depth" ms) behind.
    "Feedback" % of that copy returns through the echo line; the copy's side signal is scaled
    by "Spread" (100 % leaves it, 0 % makes it mono, 200 % doubles it), every tenth sample of
    it feeds two display queues, and it is added to the input at 0.5 each.

    Parameter order (the ring modulator and MIDI maps address them by index): 0 "Mix" (the
    framework's), 1 "Depth" (identifier "Amp", ms), 2 "Feedback" (%), 3 "Freq", 4 "Warp",
    5 "Phase", 6 "Tone" (the LFO's), 7 "Spread" (%). Scenes keep the LFO's wave settings in a
    child "WaveGenProcessor".

    Threads: the audio thread runs the block and is the only writer of the queues, which the
    editor drains on the message thread. Every buffer is sized in preparation: the echo line
    grows with a slower tempo within room kept for one second, and the delay line, two
    seconds, already holds the longest sweep, so the block never allocates. */
class FlangerProcessor : public LfoEffectProcessor
{
public:
    enum ParameterIndex
    {
        mixIndex = 0,
        depthIndex,
        feedbackIndex,
        freqIndex,
        warpIndex,
        phaseIndex,
        toneIndex,
        spreadIndex
    };

    static constexpr float sweepOffsetSamples = 2000.0f;
    static constexpr double longestEchoSeconds = 1.0;

    FlangerProcessor();

    const juce::String getName() const override { return "Flanger"; }

    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    juce::Component* createNativeUI() override;
    void loadScene (juce::ValueTree) override;

    const SweptDelayLine& getDelayLine() const noexcept { return delayLine; }
    int getEchoLength() const noexcept                  { return echoLength; }

    /** Every tenth sample of the wet copy's channels, for a goniometer. */
    LockFreeQueue::Ptr leftQueue { new LockFreeQueue() }, rightQueue { new LockFreeQueue() };

private:
    void addEchoTo (juce::AudioBuffer<float>& block, int n) noexcept;
    void growEcho (int wanted) noexcept;
    void spreadWet (int n) noexcept;
    void feedQueues (int n) noexcept;

    SweptDelayLine delayLine { 2048, 512 };
    juce::AudioBuffer<float> wetBuffer { 2, 512 };
    juce::AudioBuffer<float> feedbackLine { 2, 512 };  // room for the longest echo
    int echoLength = 512;                               // the echo in use: the first samples
    int echoPosition = 0;
    float previousFeedbackGain = 0.0f;
    int decimationPhase = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlangerProcessor)
};

#pragma once

#include "dsp/LockFreeQueue.h"
#include "dsp/RealSpectrumTransform.h"
#include "framework/InternalPlugin.h"

#include <complex>
#include <vector>

/** The stereo widener ("Stereoizer", internal effect type 54), also run by the ring modulator
    on its carrier and owned by the bit crusher.

    It folds the block to mono and analyses it frame by frame (Hann window, N samples, a hop
    of N / 4; N is 10 ms of the sample rate raised to a power of two, at least 512, whatever
    the host's block). From each
    frame it builds two spectra: the left keeps every phase, the right shifts the phase of every
    bin whose centre lies between "Min Freq" and "Max Freq" by a random amount fixed per bin
    and instance plus a slowly drifting sine term, both scaled by "Width". Both are
    resynthesised (window again, overlap-add without normalisation: a bin left alone comes out
    1.5 times its level) into the left and right channels. The input's own stereo image is
    discarded. The output is N - 1 samples late (so blocks of any length join up). Every tenth output pair
    feeds two queues for a goniometer.

    Parameter order (embedders address parameters by index): 0 "Mix" (a copy sharing the
    framework's), 1 "Width" (0 to 1), 2 "Min Freq", 3 "Max Freq" (Hz on the shared mel
    range; moving one within 0.1 of travel of the other pushes the other along). Its scene
    keeps "phaseSeed", the seed of its phase table, so a restored session widens exactly as
    the saved one did; a scene without it leaves the instance's own table.

    Threads: the audio thread runs the block; parameters are read there without locks;
    parameterValueChanged() runs on the thread that changed a parameter. The goniometer reads
    the queues on the message thread. Preparation sizes everything: a block never allocates. */
class StereoizerProcessor : public InternalPlugin
{
public:
    enum ParameterIndex
    {
        mixIndex = 0,
        widthIndex,
        minFreqIndex,
        maxFreqIndex
    };

    static constexpr int randomTableSize = 4096;
    static constexpr int displayDecimation = 10;

    StereoizerProcessor();

    const juce::String getName() const override { return "Stereoizer"; }

    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void parameterValueChanged (int index, float value) override;
    juce::Component* createNativeUI() override;
    void saveScene (juce::ValueTree) override;
    void loadScene (juce::ValueTree) override;

    /** The seed the phase table was drawn from: a random one per instance until a scene or an
        embedder gives another. Setting it redraws the table, so only while no block runs (on
        the load thread of a scene, or before the first block). */
    juce::int64 getPhaseSeed() const noexcept   { return phaseSeed; }
    void setPhaseSeed (juce::int64);

    /** The widening itself, in place on the first two channels. */
    void phaseStereoize (juce::AudioBuffer<float>&) noexcept;

    int getFrameSize() const noexcept   { return frameSize; }
    int getLatency() const noexcept     { return latency; }

    /** Every tenth output sample of channel 0 and of channel 1, for a goniometer. */
    LockFreeQueue::Ptr leftQueue { new LockFreeQueue() }, rightQueue { new LockFreeQueue() };

private:
    void processFrame() noexcept;
    void feedDisplay (const juce::AudioBuffer<float>&, int numSamples) noexcept;

    RealSpectrumTransform transform;
    std::vector<float> randomPhases;
    juce::int64 phaseSeed = 0;
    float driftPhase = 0.0f;

    int hop = 0, frameSize = 0, latency = 0;
    std::vector<float> mono, history, frame, leftFrame, rightFrame;
    std::vector<std::complex<float>> inputSpectrum, leftSpectrum, rightSpectrum;
    juce::AudioBuffer<float> outputRing;
    juce::int64 samplesIn = 0;
    int sinceHop = 0;
    int displayPhase = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoizerProcessor)
};

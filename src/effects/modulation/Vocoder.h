#pragma once

#include "dsp/RealSpectrumTransform.h"
#include "framework/InternalPlugin.h"

#include <complex>
#include <vector>

/** The pitch-shifting phase vocoder ("Vocoder", internal effect type 31). Each of the first
    two channels is analysed frame by frame (Hann window, N samples, a hop of N / 4, N 10 ms
    of the sample rate raised to a power of two: 512 at 44.1 and 48 kHz, whatever the host's
    block), every analysis bin is moved to the bin at its frequency times
    2^("Pitch Shift" / 12) with its true frequency tracked from phase to phase, and the frames
    are resynthesised by windowed overlap-add. At 0 semitones each bin keeps its own phase and
    the output is the input, N - 1 samples late (N - N/4 for the frames and a lead of one hop
    less a sample that keeps blocks of any length full); that delay is reported to the host as
    latency. Shifting up drops what lands at or above half the
    sampling rate. The output leaves fully processed ("Mix" is not applied); "Pitch Shift 2"
    is a parameter without a role in the sound.

    Parameter order: 0 "Mix" (a copy sharing the framework's), 1 "Pitch Shift", 2 "Pitch
    Shift 2" (-24 to +24 "semis"). No scene keys of its own.

    Threads: the audio thread runs the block; "Pitch Shift" is read once per frame and
    channel without a lock. Preparation sizes everything and clears all history, so the
    block never allocates. */
class Vocoder : public InternalPlugin
{
public:
    enum ParameterIndex
    {
        mixIndex = 0,
        pitchShiftIndex,
        pitchShift2Index
    };

    static constexpr int ringLength = 32768;

    Vocoder();

    const juce::String getName() const override { return "Vocoder"; }

    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void parameterValueChanged (int index, float value) override;
    juce::Component* createNativeUI() override;

    /** The whole block: into the input ring, frames while a hop waits, out of the output
        ring. */
    void phaseVocoder (juce::AudioBuffer<float>&, juce::MidiBuffer&) noexcept;

    int getFrameSize() const noexcept { return frameSize; }
    int getHop() const noexcept       { return hop; }

    /** The frame size N at a sample rate. */
    static int frameSizeFor (double sampleRate) noexcept;

private:
    /** One channel's frame history, analysis and synthesis. */
    struct ChannelState
    {
        void resize (int n);

        std::vector<float> analysisFrame, resynthesised, magnitude, phase, previousPhase, trueFrequency,
                           synthesisMagnitude, synthesisFrequency, synthesisPhase, accumulator;
        std::vector<std::complex<float>> spectrum, synthesisSpectrum;
    };

    void processChunk (juce::AudioBuffer<float>&, int start, int numSamples, int channels) noexcept;
    void makeFrames (int channels) noexcept;
    void alterFFT (ChannelState&, float ratio) noexcept;

    RealSpectrumTransform transform;
    juce::AudioBuffer<float> inputRing { 2, ringLength }, outputRing { 2, ringLength };
    int inputWrite = 0, inputRead = 0, waiting = 0, outputWrite = 0, outputRead = 0, ready = 0;
    ChannelState states[2];
    std::vector<float> windowed[2];
    int frameSize = 0, hop = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vocoder)
};

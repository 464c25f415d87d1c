#pragma once

#include "MeasureViewSource.h"
#include "dsp/LiveResampler.h"
#include "dsp/SkipFader.h"
#include "framework/InternalPlugin.h"

/** The engine the stutter and the grain effect share: a one-measure capture of the input, a
    windowed grain cut from it at a start snapped to the window grid, the gate that a grain
    start ducks the input with and the Gate and Dynamics options. Each effect adds its own
    parameters from index 5 on, plays (or does not play) the grain and chooses where a cut
    reads from.

    Parameters (by index) set here: 0 "Enabled" (a toggle), 1 "Mix"; the effect adds 2 "Grain
    Length", 3 "Grain Window", 4 the grain's playback ratio, 6 "Grain Position" and 7 "Fade
    Length", which this engine reads.

    Threads: the audio thread records, cuts and gates; parameterValueChanged (any thread) only
    stores positions, targets and requests that the next block carries out. Views read the
    capture through getCapture().withCapture() and the positions as plain values. */
class GrainSliceProcessor : public InternalPlugin,
                            public MeasureViewSource
{
public:
    enum SharedParameterIndex
    {
        enabledIndex = 0, mixIndex, grainLengthIndex, grainWindowIndex, grainRatioIndex,
        grainPositionIndex = 6, fadeLengthIndex
    };

    /** The largest playback ratio (+24 semitones). */
    static constexpr int maxGrainRatio = 4;

    ~GrainSliceProcessor() override;

    void releaseResources() override {}
    void parameterValueChanged (int index, float value) override;

    bool isTriggered() const noexcept override;
    /** Grain length in samples of the capture, before pitching. */
    float getRelGrainLength() const noexcept override;
    /** The grain's length in the capture once pitched: the material one pass holds. */
    float getAbsGrainLength() const noexcept override;
    /** The grid grain starts snap to, in samples. */
    float getWinLength() const noexcept override;

    /** Starts a grain at a capture index (-1: where recording is now), snapped to the window
        grid; nothing when the grain playing covers it or grains are too short. The cut happens
        in the next block. */
    void startGrain (int position);

    /** The editor's options. Message thread writes, audio thread reads. */
    void setGateOption (bool on) noexcept;
    void setDynamicsOption (bool on) noexcept  { dynamicsOption = on; }
    bool getGateOption() const noexcept        { return gateOption; }
    bool getDynamicsOption() const noexcept    { return dynamicsOption; }

    const MeasureCapture& getCapture() const noexcept override { return capture; }
    int getGrainStart() const noexcept override          { return grainStart.load (std::memory_order_relaxed); }
    float getGrainReadPosition() const noexcept override { return readPosition.load (std::memory_order_relaxed); }
    const juce::AudioBuffer<float>& getGrainBuffer() const noexcept { return grainBuffer; }
    float getGateGain() const noexcept           { return gateGain.getCurrentValue(); }

protected:
    /** Sets the effect's type number, its stereo buses and parameters 0 and 1. */
    explicit GrainSliceProcessor (int typeNumber);

    MidiParam& param (int index) const noexcept { return *getControlParameter (index); }

    /** The rate that "ms" lengths and the shortest window are counted at. */
    virtual double lengthRate() const noexcept = 0;

    /** Makes grainBuffer hold `length` samples of the capture from the grain start. */
    virtual void cutGrain (int length) = 0;

    /** Sizes every buffer for measures of up to 4 s, so that the block never allocates; the
        loop buffer is reserved for `loopReserve` samples. */
    void prepareGrains (double sampleRate, int blockSize, int loopReserve, double dynamicsSeconds);

    /** The block's first steps: the ratio's target from parameter 4 and a pending rewind. */
    void beginBlock();

    /** Recuts the grain from the capture; with `withFade`, the grain playing fades out. */
    void rebuildGrain (bool withFade);

    /** Ducks the input by the gate's gain. */
    void applyGate (juce::AudioBuffer<float>&, int n);

    /** Adds the grain signal to the input, or puts it in the input's place when `replace` is
        set or the input is silent. */
    void mixGrainSignal (juce::AudioBuffer<float>&, int n, bool replace) const;

    LiveResampler resampler;
    juce::Array<float> rateList;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> ratio { 1.0f };
    juce::AudioBuffer<float> grainBuffer { 2, 0 };
    MeasureCapture capture;
    juce::AudioBuffer<float> loopBuffer { 2, 0 };
    std::atomic<int> grainStart { 0 };
    std::atomic<float> readPosition { 0.0f };
    juce::AudioBuffer<float> stutterBuffer { 2, 0 };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gateGain { 1.0f };
    std::atomic<float> gateTarget { 1.0f };
    std::atomic<bool> gateOption { false }, dynamicsOption { false };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> dynamicsGain { 1.0f };
    SkipFader fader;
    // A cut the next block makes; cutWithFade says whether the grain playing fades out.
    std::atomic<bool> cutPending { false }, cutWithFade { false }, readPositionReset { false };
    double preparedRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrainSliceProcessor)
};

#pragma once

#include "MeasureViewSource.h"
#include "dsp/LiveResampler.h"
#include "dsp/SkipFader.h"
#include "framework/InternalPlugin.h"

/** The grain effect ("Grain", type number 53), a sibling of the stutter that nothing in the
    product creates: the effect factory has no entry for it. It records its input into a
    one-measure capture as the stutter does and cuts a windowed grain when a grain starts
    ("Live" with "Enabled", "Grain Position") or the fade length changes, but plays no grain:
    its output is its input through a gate gain, which the Gate option ducks to silence over
    10 ms when a grain starts; with the Gate option on the (empty) grain signal replaces the
    input, so the output is silent.

    Parameters (by index): 0 "Enabled" (a toggle), 1 "Mix", 2 "Grain Length" ("Size"),
    3 "Grain Window" ("Window"), 4 "Grain Pitch" ("Pitch", semitones), 5 "Grain Tempo"
    ("Tempo", 50 to 200 %), 6 "Grain Position" ("Position"), 7 "Fade Length" ("Fade"). No
    scene keys.

    Threads: the audio thread records, cuts and gates; parameterValueChanged (any thread) only
    stores positions, targets and requests that the next block carries out. */
class GrainProcessor : public InternalPlugin,
                       public MeasureViewSource
{
public:
    enum ParameterIndex
    {
        enabledIndex = 0, mixIndex, grainLengthIndex, grainWindowIndex, grainPitchIndex,
        grainTempoIndex, grainPositionIndex, fadeLengthIndex
    };

    GrainProcessor();
    ~GrainProcessor() override;

    const juce::String getName() const override { return "Grain"; }
    void releaseResources() override {}

    void setPlayHead (juce::AudioPlayHead*) override;
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void parameterValueChanged (int index, float value) override;
    juce::Component* createNativeUI() override;

    bool isTriggered() const noexcept override;
    float getRelGrainLength() const noexcept override;
    float getAbsGrainLength() const noexcept override;
    float getWinLength() const noexcept override;
    bool showsGrid() const noexcept override     { return true; }

    /** Starts a grain at a capture index (-1: where recording is now), snapped to the window
        grid; the cut happens in the next block. */
    void startGrain (int position);

    void setGateOption (bool on) noexcept;
    void setDynamicsOption (bool on) noexcept  { dynamicsOption = on; }
    bool getGateOption() const noexcept        { return gateOption; }
    bool getDynamicsOption() const noexcept    { return dynamicsOption; }

    const MeasureCapture& getCapture() const noexcept override { return capture; }
    int getGrainStart() const noexcept override  { return grainStart.load (std::memory_order_relaxed); }
    float getGrainReadPosition() const noexcept override { return readPosition.load (std::memory_order_relaxed); }
    const juce::AudioBuffer<float>& getGrainBuffer() const noexcept { return grainBuffer; }
    float getGateGain() const noexcept           { return gateGain.getCurrentValue(); }

private:
    MidiParam& param (int index) const noexcept { return *getControlParameter (index); }
    void recInput (const juce::AudioBuffer<float>&);
    void rebuildGrain (bool withFade);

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
    std::atomic<bool> cutPending { false }, cutWithFade { false }, readPositionReset { false };
    double preparedRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrainProcessor)
};

#pragma once

#include "GrainSliceProcessor.h"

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
class GrainProcessor : public GrainSliceProcessor
{
public:
    enum ParameterIndex
    {
        grainPitchIndex = grainRatioIndex, grainTempoIndex
    };

    GrainProcessor();

    const juce::String getName() const override { return "Grain"; }

    void setPlayHead (juce::AudioPlayHead*) override;
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    juce::Component* createNativeUI() override;

    bool showsGrid() const noexcept override     { return true; }

private:
    // "ms" lengths are at this processor's own rate, not the shared one.
    double lengthRate() const noexcept override  { return preparedRate; }
    void cutGrain (int length) override;
    void recInput (const juce::AudioBuffer<float>&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrainProcessor)
};

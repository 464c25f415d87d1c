#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>

/** Sixteen chances, one per sixteenth-note step of a measure, with the random source that
    tests them and the step that fired last. A plain member of the rhythmic effects built on
    it: each owner works out which step is current and asks stepFires() once per new step.

    Threads: the chances are written by the editor (message thread) and by loadScene (the
    owner's load/save thread) and read by the owner's audio thread, each a single atomic float.
    lastStep is written on the audio thread and read by the editor. The random source belongs
    to the audio thread; tests reseed it to make the outcomes exact. */
class ProbabilitySequencer
{
public:
    static constexpr int numSteps = 16;

    ProbabilitySequencer();

    /** Step i's chance from the tree's property "prob" + i; a missing key reads as 0. */
    void loadScene (juce::ValueTree tree);
    void saveScene (juce::ValueTree tree) const;

    float getProbability (int step) const noexcept;
    /** Sets a step's chance, clamped into 0..1; a step outside 0..15 is ignored. */
    void setProbability (int step, float chance) noexcept;

    /** The step test: step s (taken modulo 16; a negative step never fires) fires when the
        random source gives a value strictly below its chance, so a chance of 0 never fires
        and one of 1 always does. A step that fires becomes lastStep. */
    bool stepFires (int step) noexcept;

    juce::Random random;
    std::atomic<int> lastStep { -1 };

private:
    std::array<std::atomic<float>, numSteps> probabilities {};
};

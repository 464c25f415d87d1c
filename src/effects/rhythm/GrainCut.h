#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Cutting a grain out of a measure of audio, shared by the stutter and the grain effect.
    Neither function allocates: the grain buffer is sized by the caller. */
namespace GrainCut
{
    /** Fills the whole grain from the source from start on, wrapping at the source's end as
        often as the grain's length needs. A start outside the source leaves the grain silent. */
    void copyFrom (juce::AudioBuffer<float>& grain, const juce::AudioBuffer<float>& source, int start) noexcept;

    /** Fades the first h samples in (0, 1/h, … (h - 1)/h) and the last h out (1, … 1/h), with
        h limited to the grain's length. Nothing for h < 1 or a grain flagged clear. */
    void applyWindow (juce::AudioBuffer<float>& grain, int h) noexcept;
}

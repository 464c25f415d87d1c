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

    /** Where a grain asked to start at position of a measure of length n starts: snapped to
        the window grid (past four fifths of a cell, to the next one; a window below one sample
        has no grid). -1 when it takes no start: grains of 1/256 measure or less (compared
        exactly, not in whole samples), or a position inside the grain that plays, from
        currentStart over its relative length times the ratio. */
    int snappedStart (int position, int n, float relativeLength, float ratio, int currentStart, float window) noexcept;
}

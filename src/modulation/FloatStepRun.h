#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

/** Many steps of a float sum (x = x + increment, rounded each time) taken at once, exactly.

    While x stays within one binade (the floats from 2^(e-1) up to 2^e, spaced s apart) every
    rounded step adds the same multiple of s, the one nearest the increment, unless the
    increment lies exactly halfway between two multiples (then the rounding depends on x). So
    the k-th sum is x + k * quantum, exact in double and as a float: a modulator's phase or an
    envelope's time lands, and reads each frame's value, where adding frame by frame would.
    Audio thread; no state. */
struct FloatStepRun
{
    double quantum = 0.0;   // what each step adds (0: every step rounds back to x)
    int steps = 0;          // 0: the next step must be taken on its own

    /** The steps, up to maxSteps, that can be taken at once from x and leave every sum at least
        one spacing below limit and below the end of x's binade. */
    static FloatStepRun below (float x, float increment, double limit, int maxSteps) noexcept
    {
        if (maxSteps <= 0 || ! (x > 0.0f) || ! std::isnormal (x) || ! (increment > 0.0f) || ! std::isfinite (increment)
             || ! ((double) x < limit))
            return {};

        int exponent = 0;
        std::frexp (x, &exponent);
        const auto spacing = std::ldexp (1.0, exponent - std::numeric_limits<float>::digits);
        const auto multiples = (double) increment / spacing;   // exact: a power-of-two scaling
        const auto nearest = std::floor (multiples + 0.5);

        if (multiples - std::floor (multiples) == 0.5)
            return {};

        if (nearest == 0.0)
            return { 0.0, maxSteps };

        const auto upper = juce::jmin (std::ldexp (1.0, exponent), limit);
        const auto room = std::floor ((upper - spacing - (double) x) / spacing / nearest);
        return { nearest * spacing, (int) juce::jmin ((double) maxSteps, juce::jmax (0.0, room)) };
    }

    /** The sum after k of the steps (k up to steps). */
    float after (float x, int k) const noexcept    { return (float) ((double) x + (double) k * quantum); }
};

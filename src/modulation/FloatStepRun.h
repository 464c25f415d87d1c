#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>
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

        // x's binade from its exponent bits: x lies in [2^(e-1), 2^e), its floats spaced 2^(e-24).
        juce::uint32 bits;
        std::memcpy (&bits, &x, sizeof (bits));
        const auto exponent = (int) ((bits >> 23) & 0xff) - 126;
        const auto spacing = powerOfTwo (exponent - std::numeric_limits<float>::digits);
        const auto perSpacing = powerOfTwo (std::numeric_limits<float>::digits - exponent);
        const auto multiples = (double) increment * perSpacing;   // exact: a power-of-two scaling

        // A step of 2^31 spacings or more leaves the binade at once (x itself is under 2^24 of them).
        if (multiples >= 2147483648.0)
            return {};

        const auto whole = (double) (juce::int64) multiples;   // floor: multiples is positive
        const auto fraction = multiples - whole;                 // exact
        if (fraction == 0.5)
            return {};

        const auto nearest = fraction > 0.5 ? whole + 1.0 : whole;
        if (nearest == 0.0)
            return { 0.0, maxSteps };

        const auto upper = juce::jmin (powerOfTwo (exponent), limit);
        const auto spacingsLeft = (upper - spacing - (double) x) * perSpacing;   // exact, as above

        // Room for every step asked is known without dividing: the product is exact up to
        // 2^53 (and beyond it far above any spacings left), and the quotient below rounds to
        // maxSteps or more exactly when the spacings left reach it.
        if (spacingsLeft >= nearest * (double) maxSteps)
            return { nearest * spacing, maxSteps };

        const auto room = spacingsLeft / nearest;
        if (! (room >= 1.0))
            return {};

        return { nearest * spacing, room >= (double) maxSteps ? maxSteps : (int) room };
    }

    /** The sum after k of the steps (k up to steps). */
    float after (float x, int k) const noexcept    { return (float) ((double) x + (double) k * quantum); }

private:
    /** 2^e as a double, for the exponents of normal floats' spacings and binades. */
    static double powerOfTwo (int e) noexcept
    {
        const auto bits = (juce::uint64) (e + 1023) << 52;
        double d;
        std::memcpy (&d, &bits, sizeof (d));
        return d;
    }
};

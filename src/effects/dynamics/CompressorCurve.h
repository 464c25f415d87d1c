#pragma once

#include "DecibelGainTable.h"

#include <algorithm>
#include <cmath>

/** The compressor's static curve: the gain change in dB (positive values cut, negative ones
    boost) that a steady detected level gets, in one of four modes, with a soft knee.

    "Ratio" is the fraction of the distance from the threshold that is removed: 0.5 is 2:1,
    1 holds every level at the threshold. Within the knee (half-width 24 dB × "Knee") the
    change follows a quadratic Bezier from the hard curve's value at threshold - width, over
    the threshold, to its value at threshold + width.

    A plain value, built from the parameters wherever it is needed (the audio thread once per
    block, views per paint). */
class CompressorCurve
{
public:
    enum Mode : int
    {
        downwardCompression = 0,   // cuts above the threshold
        upwardCompression,         // lifts below it
        downwardExpansion,         // cuts below it
        upwardExpansion            // lifts above it
    };

    /** threshold in dB, ratio 0 … 1, knee 0 … 1; a mode other than the four changes nothing. */
    CompressorCurve (int mode, float threshold, float ratio, float knee) noexcept;

    /** The change for a level in dB; the curve's output level is level - change. */
    float gainChange (float levelDb) const noexcept;

    /** The linear gain, 10^(-change / 20) (from the shared table, within 1e-5), for a linear
        envelope (at or below 1e-5, -100 dB). */
    float gainFor (float envelope) const noexcept;

    /** False for a mode that changes nothing. */
    bool changesLevels() const noexcept { return direction != 0; }

private:
    static constexpr float kneeMargin = 0.1f;   // dB: the knee's very ends take the hard curve

    float hardChange (float levelDb) const noexcept;

    int mode;
    float threshold, ratio, halfWidth;
    float kneeLow, kneeLowOut, kneeHighOut, kneeScale;
    int direction;   // +1 acting above the threshold, -1 below it, 0 not at all
    const DecibelGainTable& gains = DecibelGainTable::instance();

    // Linear envelope beyond which (below for rising, above for falling modes) the change is 0.
    float neutralEnvelope;
};

//==============================================================================
// Inline: the detector calls these for every sample.

inline float CompressorCurve::hardChange (float t) const noexcept
{
    switch (mode)
    {
        case downwardCompression:   return t > threshold ? ratio * (t - threshold) : 0.0f;
        case upwardCompression:     return t < threshold ? -ratio * (threshold - t) : 0.0f;
        case downwardExpansion:     return t < threshold ? ratio * (threshold - t) : 0.0f;
        case upwardExpansion:       return t > threshold ? -ratio * (t - threshold) : 0.0f;
        default:                    return 0.0f;
    }
}

inline float CompressorCurve::gainChange (float t) const noexcept
{
    if (halfWidth > 0.0f && std::abs (t - threshold) < halfWidth - kneeMargin)
    {
        // In the plane of level against level + change: from the hard curve at the knee's low
        // end, pulled towards (threshold, threshold), to the hard curve at its high end.
        const auto s = std::clamp ((t - kneeLow) * kneeScale, 0.0f, 1.0f);
        return (1.0f - s) * (1.0f - s) * kneeLowOut + 2.0f * s * (1.0f - s) * threshold + s * s * kneeHighOut - t;
    }

    return hardChange (t);
}

inline float CompressorCurve::gainFor (float envelope) const noexcept
{
    // Most of the time the level is on the side the curve leaves alone: no logarithm there.
    if (direction == 0 || (direction > 0 ? envelope <= neutralEnvelope : envelope >= neutralEnvelope))
        return 1.0f;

    constexpr auto decibelsPerOctave = 6.0205999f;   // 20 log10 (2): log2 is the cheaper logarithm
    const auto t = envelope > 0.00001f ? decibelsPerOctave * std::log2 (envelope) : -100.0f;
    return gains.gainFor (gainChange (t));
}

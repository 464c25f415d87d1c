/*
 * Works out once per curve the knee's ends and the envelope limit, so that the inline per-sample
 * functions need no division and can skip the logarithm where the gain stays 1.
 */
#include "CompressorCurve.h"

#include <cmath>

namespace
{
    constexpr float kneeSpan = 24.0f;      // dB of half-width at "Knee" 1

    float decibelsToLinear (float dB) noexcept
    {
        return std::pow (10.0f, dB * 0.05f);
    }
}

CompressorCurve::CompressorCurve (int modeToUse, float thresholdDb, float ratioToUse, float knee) noexcept
    : mode (modeToUse),
      threshold (thresholdDb),
      ratio (ratioToUse),
      halfWidth (kneeSpan * knee)
{
    kneeLow = threshold - halfWidth;
    kneeScale = halfWidth > 0.0f ? 1.0f / (2.0f * halfWidth) : 0.0f;
    kneeLowOut = kneeLow + hardChange (kneeLow);
    const auto kneeHigh = threshold + halfWidth;
    kneeHighOut = kneeHigh + hardChange (kneeHigh);

    // Matches the point where gainChange leaves the Bezier: with threshold -20 and half-width 6,
    // downward compression stays neutral up to -25.9 dB, not -26.
    const auto softEdge = halfWidth > kneeMargin ? halfWidth - kneeMargin : 0.0f;

    switch (mode)
    {
        case downwardCompression:
        case upwardExpansion:
            direction = 1;
            neutralEnvelope = decibelsToLinear (threshold - softEdge);
            break;

        case upwardCompression:
        case downwardExpansion:
            direction = -1;
            neutralEnvelope = decibelsToLinear (threshold + softEdge);
            break;

        default:
            direction = 0;
            neutralEnvelope = 0.0f;
            break;
    }
}

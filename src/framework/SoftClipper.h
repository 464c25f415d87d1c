#pragma once

#include <cmath>

/** The master's output clipper: identity below 1, a parabola from 1 to 1.5 that meets the
    ceiling of 1.25 with zero slope, and the ceiling beyond. */
inline float softClipSample (float x) noexcept
{
    const auto a = std::abs (x);

    if (a < 1.0f)
        return x;

    const auto y = a < 1.5f ? a - (a - 1.0f) * (a - 1.0f) : 1.25f;
    return x < 0.0f ? -y : y;
}

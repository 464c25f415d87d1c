#pragma once

#include <cmath>
#include <limits>

/** The master's output clipper: identity below 1, a parabola from 1 to 1.5 that meets the
    ceiling of 1.25 with zero slope, and the ceiling beyond. What is not a number or infinite
    comes out as silence: a host must never be handed such a value, nor a full-scale one made
    from it. */
inline float softClipSample (float x) noexcept
{
    const auto a = std::abs (x);

    if (a < 1.0f)
        return x;

    if (! (a <= std::numeric_limits<float>::max()))
        return 0.0f;

    const auto y = a < 1.5f ? a - (a - 1.0f) * (a - 1.0f) : 1.25f;
    return x < 0.0f ? -y : y;
}

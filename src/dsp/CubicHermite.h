#pragma once

/** Four-point, third-order Hermite interpolation: the value between y1 and y2 at t (0 to 1),
    given the points on either side. Its images lie far lower than those of a straight line
    between y1 and y2, at a few more operations. */
inline float cubicHermite (float y0, float y1, float y2, float y3, float t) noexcept
{
    const auto c1 = 0.5f * (y2 - y0);
    const auto c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    const auto c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
    return ((c3 * t + c2) * t + c1) * t + y1;
}

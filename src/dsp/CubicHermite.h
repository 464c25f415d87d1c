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

/** The same interpolation as weights of the four points at t: y0 w0 + y1 w1 + y2 w2 + y3 w3.
    Worked out once for a position, the weights serve every channel read there, and the sum
    of four products is a shorter chain of operations than cubicHermite's; the value differs
    from cubicHermite's by float rounding alone. On a frame (t = 0) it is the frame itself. */
struct CubicHermiteWeights
{
    explicit CubicHermiteWeights (float t) noexcept
    {
        const auto t2 = t * t;
        const auto half = 0.5f * t;
        const auto threeHalves = 1.5f * t;
        w0 = t * (t * (1.0f - half) - 0.5f);
        w1 = 1.0f + t2 * (threeHalves - 2.5f);
        w2 = t * (0.5f + t * (2.0f - threeHalves));
        w3 = t2 * (half - 0.5f);
    }

    float operator() (float y0, float y1, float y2, float y3) const noexcept
    {
        return (y0 * w0 + y1 * w1) + (y2 * w2 + y3 * w3);
    }

    float w0, w1, w2, w3;
};

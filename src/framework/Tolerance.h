#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <limits>

/** The system's rule for "approximately equal" floating-point values: equal when the
    difference is at most the smallest normal number of the type, or at most one unit of
    the type's precision (2^-23 for float, 2^-52 for double) times the larger magnitude.
    Infinities compare exactly. JUCE 7's approximatelyEqual uses another rule (and fails
    for negative numbers), so everything here that needs "approximately" goes through this. */
template <typename T>
constexpr bool approxEqual (T a, T b) noexcept
{
    static_assert (std::is_floating_point_v<T>);

    if (std::isinf (a) || std::isinf (b))
        return a == b;

    const auto diff = std::abs (a - b);
    return diff <= std::numeric_limits<T>::min()
        || diff <= std::numeric_limits<T>::epsilon() * std::max (std::abs (a), std::abs (b));
}

/** Sets a smoother's target only when it differs (by the rule above) from the present one,
    so that a repeated target does not restart the ramp. JUCE 7's SmoothedValue compares with
    == and would restart it for a value that is merely a rounding step away. */
template <typename Smoothed, typename T>
void setTargetTolerant (Smoothed& smoothed, T newTarget) noexcept
{
    if (! approxEqual (static_cast<T> (smoothed.getTargetValue()), newTarget))
        smoothed.setTargetValue (newTarget);
}

/*
 * Manages the ring of squares behind the running sum. `reserve` has to come before `setWindow`,
 * which cuts a longer window to the room available.
 */
#include "SlidingMeanSquare.h"

#include <algorithm>

void SlidingMeanSquare::reserve (int longest)
{
    if ((int) squares.size() < longest)
        squares.resize ((size_t) longest, 0.0f);
}

void SlidingMeanSquare::setWindow (int length) noexcept
{
    const auto limited = std::clamp (length, 1, (int) squares.size());
    if (limited == window)
        return;

    window = limited;
    inverseWindow = 1.0 / (double) window;
    clear();
}

void SlidingMeanSquare::clear() noexcept
{
    position = 0;
    sum = 0.0;
    // Ring and sum are zeroed together, since `add` subtracts the entry it replaces.
    std::fill (squares.begin(), squares.begin() + window, 0.0f);
}

#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

/** The mean of the squared samples over the last `window` samples, updated sample by sample
    at constant cost: the compressor's RMS detection and its level histories.

    reserve() allocates; everything else never does. One thread uses it (the audio thread, and
    the preparation that never overlaps it). */
class SlidingMeanSquare
{
public:
    /** Room for windows up to longest samples. */
    void reserve (int longest);

    /** A new window length (1 … the reserved length); a change starts from silence. */
    void setWindow (int length) noexcept;
    int getWindow() const noexcept { return window; }

    /** Back to silence, keeping the window. */
    void clear() noexcept;

    /** False once a sample that is not finite (or a square too large for a float) went in:
        the running sum never lets go of it. */
    bool isFinite() const noexcept { return std::isfinite (sum); }

    /** Adds a sample and returns the mean square of the window it ends. */
    float add (float x) noexcept
    {
        const auto square = x * x;
        sum += (double) square - (double) squares[(std::size_t) position];
        squares[(std::size_t) position] = square;
        position = position + 1 == window ? 0 : position + 1;

        // Rounding may leave a hair below zero once everything has left the window.
        return sum > 0.0 ? (float) (sum * inverseWindow) : 0.0f;
    }

    float getMeanSquare() const noexcept { return sum > 0.0 ? (float) (sum * inverseWindow) : 0.0f; }

private:
    std::vector<float> squares = std::vector<float> (1, 0.0f);
    int window = 1, position = 0;
    double sum = 0.0, inverseWindow = 1.0;
};

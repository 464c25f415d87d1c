/*
 * Keeps window statistics up to date by adding each new sample and taking out the one winSize
 * places behind it in a ring. The ring may be longer than the window, so the leaving position is
 * worked out from winSize, not from the ring's end. Unfilled places count as zeros until a full
 * window has arrived.
 */
#include "RunningRMS.h"

RunningRMS::RunningRMS (int window)
    : samples ((size_t) std::max (0, 2 * window)),
      squares ((size_t) std::max (0, 2 * window)),
      peakDeque ((size_t) std::max (0, 2 * window)),
      winSize (window)
{
}

void RunningRMS::setWinSize (int window)
{
    if (window < 1 || window == winSize)
        return;

    winSize = window;
    writePos = 0;
    sumOfSquares = 0.0;
    peakPos = 0;
    currentRms = 0.0;
    currentAverage = 0.0;

    const auto needed = (size_t) (2 * window);
    if (samples.size() < needed)
    {
        samples.resize (needed);
        squares.resize (needed);
        peakDeque.resize (needed);
    }

    // Old samples left here would later be subtracted from sums that restarted at zero.
    std::fill (samples.begin(), samples.end(), 0.0f);
    std::fill (squares.begin(), squares.end(), 0.0);
    peakDqClear();
}

void RunningRMS::push (float x) noexcept
{
    const auto len = ringLength();
    auto leaving = writePos - winSize;
    if (leaving < 0)
        leaving += len;

    const auto r = 1.0f / (float) winSize;
    currentAverage = currentAverage - (double) (r * samples[(size_t) leaving]) + (double) (r * x);

    samples[(size_t) writePos] = x;
    // The limited square is stored, so exactly what was added is subtracted later; the peak uses
    // the unlimited sample.
    const auto sq = std::min ((double) x * (double) x, 1.0);
    sumOfSquares += sq - squares[(size_t) leaving];
    squares[(size_t) writePos] = sq;

    if (! isPeakDqEmpty() && peakDqFront() == leaving)
        peakDqPopFront();

    // Magnitudes fall from front to back, so the front is the peak: 0.5, 0.2, 0.4 leaves 0.5, 0.4.
    while (! isPeakDqEmpty() && std::abs (samples[(size_t) peakDqBack()]) <= std::abs (x))
        peakDqPopBack();

    peakDqPushBack (writePos);
    peakPos = peakDqFront();

    writePos = (writePos + 1) % len;
}

void RunningRMS::addSample (float x) noexcept
{
    if (samples.empty() || winSize < 1)
        return;

    push (x);
    sumOfSquares = juce::jlimit (0.0, (double) winSize, sumOfSquares);
    currentRms = std::sqrt (sumOfSquares / winSize);
}

void RunningRMS::addSamples (const float* x, int count) noexcept
{
    if (samples.empty() || winSize < 1)
        return;

    for (int i = 0; i < count; ++i)
        push (x[i]);

    // Rounding can push the sum slightly below zero, which would make the root NaN.
    sumOfSquares = juce::jlimit (0.0, (double) winSize, sumOfSquares);
    currentRms = std::sqrt (sumOfSquares / winSize);
}

float RunningRMS::getCurrentPeak() const noexcept
{
    return samples.empty() ? 0.0f : std::abs (samples[(size_t) peakPos]);
}

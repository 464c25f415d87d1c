#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Sliding-window RMS (of squares limited to 1), mean and peak of a signal. The peak is kept
    with a monotonic queue of ring positions, so each sample costs constant time. */
class RunningRMS
{
public:
    explicit RunningRMS (int window);

    /** Changes the window; storage only grows, so this allocates only for a longer window. */
    void setWinSize (int window);
    int getWinSize() const noexcept { return winSize; }

    void addSample (float x) noexcept;
    void addSamples (const float* x, int count) noexcept;

    float getCurrentRMS() const noexcept     { return (float) currentRms; }
    float getCurrentAverage() const noexcept { return (float) currentAverage; }
    float getCurrentPeak() const noexcept;

private:
    void push (float x) noexcept;
    int ringLength() const noexcept { return (int) samples.size(); }

    bool isPeakDqEmpty() const noexcept { return peakFront == peakBack; }
    int peakDqFront() const noexcept    { return peakDeque[(size_t) peakFront]; }
    int peakDqBack() const noexcept     { return peakDeque[(size_t) ((peakBack - 1 + ringLength()) % ringLength())]; }
    void peakDqPushBack (int pos) noexcept { peakDeque[(size_t) peakBack] = pos; peakBack = (peakBack + 1) % ringLength(); }
    void peakDqPopBack() noexcept       { peakBack = (peakBack - 1 + ringLength()) % ringLength(); }
    void peakDqPopFront() noexcept      { peakFront = (peakFront + 1) % ringLength(); }
    void peakDqClear() noexcept         { peakFront = peakBack = 0; }

    std::vector<float> samples;
    std::vector<double> squares;
    std::vector<int> peakDeque;
    int peakFront = 0, peakBack = 0, writePos = 0, winSize = 0;
    double sumOfSquares = 0.0;
    int peakPos = 0;
    double currentRms = 0.0, currentAverage = 0.0;
};

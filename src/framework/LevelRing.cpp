#include "LevelRing.h"

void LevelRing::setWinSize (int window)
{
    if (window < 1 || window == winSize)
        return;

    winSize = window;
    if ((int) ring.size() < window)
        ring.resize ((size_t) window);

    std::fill (ring.begin(), ring.end(), 0.0f);
    writePos = 0;
}

void LevelRing::push (const float* samples, int count) noexcept
{
    const auto size = (int) ring.size();
    if (size == 0 || count <= 0)
        return;

    // Only the newest samples of an oversized block matter.
    if (count > size)
    {
        samples += count - size;
        count = size;
    }

    auto pos = writePos.load (std::memory_order_relaxed);
    const auto first = juce::jmin (count, size - pos);
    std::copy (samples, samples + first, ring.data() + pos);
    std::copy (samples + first, samples + count, ring.data());
    writePos.store ((pos + count) % size, std::memory_order_release);
}

template <typename Fn>
void LevelRing::forEachInWindow (Fn&& fn) const noexcept
{
    const auto size = (int) ring.size();
    const auto end = writePos.load (std::memory_order_acquire);

    for (int i = 1; i <= winSize; ++i)
        fn (ring[(size_t) ((end - i + size) % size)]);
}

float LevelRing::getRMS() const noexcept
{
    if (winSize < 1)
        return 0.0f;

    double sum = 0.0;
    forEachInWindow ([&sum] (float x) { sum += std::min ((double) x * (double) x, 1.0); });
    return (float) std::sqrt (sum / winSize);
}

float LevelRing::getPeak() const noexcept
{
    float peak = 0.0f;
    forEachInWindow ([&peak] (float x) { peak = std::max (peak, std::abs (x)); });
    return peak;
}

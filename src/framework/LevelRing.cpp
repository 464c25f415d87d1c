/*
 * Keeps the latest samples in a circular buffer: the writer advances writePos and wraps at the
 * ring's end, while readers walk backwards from it over the window and fold the values into an RMS
 * or a peak.
 */
#include "LevelRing.h"

void LevelRing::reserve (int maxWindow)
{
    if (maxWindow <= (int) ring.size())
        return;

    // Allocated before the lock and, holding the old storage after the swap, freed after its
    // release, so readers wait only for the swap.
    std::vector<float> bigger ((size_t) maxWindow, 0.0f);
    const juce::SpinLock::ScopedLockType sl (storageLock);
    ring.swap (bigger);
    writePos = 0;
}

void LevelRing::setWinSize (int window) noexcept
{
    // An empty ring cuts any window to 0, which the next test turns away; an unchanged window
    // keeps its samples.
    window = juce::jmin (window, (int) ring.size());
    if (window < 1 || window == getWinSize())
        return;

    winSize = window;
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
    // With size 1024, pos 1000 and count 100, 24 samples fill the end, 76 go to the start and
    // writePos becomes 76.
    const auto first = juce::jmin (count, size - pos);
    std::copy (samples, samples + first, ring.data() + pos);
    std::copy (samples + first, samples + count, ring.data());
    writePos.store ((pos + count) % size, std::memory_order_release);
    zerosPushed = 0;
}

void LevelRing::pushSilence (int count) noexcept
{
    // Every value is a zero once as many have been pushed as the ring holds (a ring made or
    // cleared since holds only zeros as well): pushing more would change nothing a reader sees.
    const auto size = (int) ring.size();
    if (size == 0 || count <= 0 || zerosPushed >= size)
        return;

    // One full turn already clears the ring, and the cap keeps zerosPushed below twice its size.
    count = juce::jmin (count, size);
    const auto pos = writePos.load (std::memory_order_relaxed);
    const auto first = juce::jmin (count, size - pos);
    std::fill_n (ring.data() + pos, first, 0.0f);
    std::fill_n (ring.data(), count - first, 0.0f);
    writePos.store ((pos + count) % size, std::memory_order_release);
    zerosPushed += count;
}

template <typename Fn>
void LevelRing::forEachInWindow (Fn&& fn) const noexcept
{
    const juce::SpinLock::ScopedLockType sl (storageLock);
    const auto size = (int) ring.size();
    const auto window = juce::jmin (getWinSize(), size);
    const auto end = writePos.load (std::memory_order_acquire);

    // Newest first; adding size keeps the index from going negative: end 0 and i 1 give 1023 of
    // 1024.
    for (int i = 1; i <= window; ++i)
        fn (ring[(size_t) ((end - i + size) % size)]);
}

float LevelRing::getRMS() const noexcept
{
    double sum = 0.0;
    int count = 0;
    forEachInWindow ([&] (float x) { sum += std::min ((double) x * (double) x, 1.0); ++count; });
    return count > 0 ? (float) std::sqrt (sum / count) : 0.0f;
}

float LevelRing::getPeak() const noexcept
{
    float peak = 0.0f;
    forEachInWindow ([&peak] (float x) { peak = std::max (peak, std::abs (x)); });
    return peak;
}

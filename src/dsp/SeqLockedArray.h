#pragma once

#include <array>
#include <atomic>
#include <cstdint>

/** Hands a small set of doubles from a writer thread to a reader thread without locks.

    The reader either gets a set written whole by one write() or nothing (it then keeps what
    it had and looks again later); it never waits and never sees half of one write mixed with
    another. Writers must be serialised by the caller (one write at a time). */
template <size_t N>
class SeqLockedArray
{
public:
    using Values = std::array<double, N>;

    void write (const Values& newValues) noexcept
    {
        const auto start = sequence.load (std::memory_order_relaxed);
        sequence.store (start + 1, std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_release);

        for (size_t i = 0; i < N; ++i)
            values[i].store (newValues[i], std::memory_order_relaxed);

        sequence.store (start + 2, std::memory_order_release);
    }

    /** Fills out with the latest complete set when one was written since lastSeen, and
        updates lastSeen; returns false (out untouched) otherwise. */
    bool readIfNewer (uint32_t& lastSeen, Values& out) const noexcept
    {
        const auto before = sequence.load (std::memory_order_acquire);

        if (before == lastSeen || (before & 1u) != 0)
            return false;

        Values read;

        for (size_t i = 0; i < N; ++i)
            read[i] = values[i].load (std::memory_order_relaxed);

        std::atomic_thread_fence (std::memory_order_acquire);

        if (sequence.load (std::memory_order_relaxed) != before)
            return false;

        out = read;
        lastSeen = before;
        return true;
    }

private:
    std::atomic<uint32_t> sequence { 0 };
    std::array<std::atomic<double>, N> values {};
};

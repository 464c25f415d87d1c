/*
 * Keeps a set of parameter addresses in a fixed array of atomic slots, where null means free,
 * beside a counter of moves. mark claims the first free slot it meets, while forget and isMarked
 * search only up to a count of used slots that is never lowered. Addresses are compared and not
 * followed, so a parameter must be forgotten before its address is reused, or the next one there
 * would count as marked.
 */
#include "HostParameterMoves.h"

#include <array>
#include <atomic>
#include <cstddef>

namespace HostParameterMoves
{

namespace
{
    constexpr std::size_t capacity = 4096;

    std::array<std::atomic<const void*>, capacity>& table() noexcept
    {
        static std::array<std::atomic<const void*>, capacity> slots {};
        return slots;
    }

    /** One past the highest slot ever filled: the slots beyond were never used, so lookups
        stop there. A process with thousands of parameters forgets each as it is deleted, and
        most hosts mark none. */
    std::atomic<std::size_t>& slotsInUse() noexcept
    {
        static std::atomic<std::size_t> used { 0 };
        return used;
    }

    // Raises the count to index + 1 unless it is higher already. A failed exchange reloads seen,
    // so a thread noting slot 5 that finds 9 stops instead of lowering it.
    void noteSlotUsed (std::size_t index) noexcept
    {
        auto& used = slotsInUse();
        auto seen = used.load (std::memory_order_acquire);

        while (seen <= index && ! used.compare_exchange_weak (seen, index + 1, std::memory_order_acq_rel))
        {
        }
    }

    std::atomic<std::uint64_t>& moveClock() noexcept
    {
        static std::atomic<std::uint64_t> reading { 0 };
        return reading;
    }
}

void mark (const void* parameter) noexcept
{
    if (parameter == nullptr)
        return;

    auto& slots = table();

    for (std::size_t i = 0; i < slots.size(); ++i)
    {
        auto& slot = slots[i];
        auto held = slot.load (std::memory_order_acquire);
        if (held == parameter)
            return;

        if (held == nullptr && slot.compare_exchange_strong (held, parameter, std::memory_order_acq_rel))
        {
            noteSlotUsed (i);
            return;
        }

        // A failed exchange leaves the slot's present value in held: another thread may just have
        // marked this same parameter here.
        if (held == parameter)
            return;
    }
}

void forget (const void* parameter) noexcept
{
    auto& slots = table();
    const auto used = slotsInUse().load (std::memory_order_acquire);

    // Goes on after a match, since a parameter can hold two slots: marked in slot 5, then again
    // once slot 2 was freed.
    for (std::size_t i = 0; i < used; ++i)
    {
        auto& slot = slots[i];

        if (slot.load (std::memory_order_acquire) != parameter)
            continue;

        auto held = parameter;
        slot.compare_exchange_strong (held, nullptr, std::memory_order_acq_rel);
    }
}

// The first move reads 1, so 0 means none yet.
std::uint64_t nextReading() noexcept
{
    return ++moveClock();
}

std::uint64_t currentReading() noexcept
{
    return moveClock().load();
}

bool isMarked (const void* parameter) noexcept
{
    if (parameter == nullptr)
        return false;

    const auto used = slotsInUse().load (std::memory_order_acquire);

    for (std::size_t i = 0; i < used; ++i)
        if (table()[i].load (std::memory_order_acquire) == parameter)
            return true;

    return false;
}

}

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

    for (auto& slot : table())
    {
        auto held = slot.load (std::memory_order_acquire);
        if (held == parameter)
            return;

        if (held == nullptr && slot.compare_exchange_strong (held, parameter, std::memory_order_acq_rel))
            return;

        if (held == parameter)
            return;
    }
}

void forget (const void* parameter) noexcept
{
    for (auto& slot : table())
    {
        if (slot.load (std::memory_order_acquire) != parameter)
            continue;

        auto held = parameter;
        slot.compare_exchange_strong (held, nullptr, std::memory_order_acq_rel);
    }
}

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
    for (auto& slot : table())
        if (slot.load (std::memory_order_acquire) == parameter)
            return true;

    return false;
}

}

#include "VectorUnits.h"

namespace VectorUnits
{
namespace
{
    bool detect() noexcept
    {
       #if LUMENARA_HAS_AVX2_FORMS
        // GCC's and Clang's check includes the system's saving of the wide registers.
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2");
       #else
        return false;
       #endif
    }
}

// Found while the process starts; a loop that runs before then keeps to four lanes, which
// gives the same values.
std::atomic<bool> Detail::avx2InUse { hasAvx2() };

bool hasAvx2() noexcept
{
    static const bool available = detect();
    return available;
}

void allowAvx2 (bool allowed) noexcept
{
    Detail::avx2InUse.store (allowed && hasAvx2(), std::memory_order_relaxed);
}
}

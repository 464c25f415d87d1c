#pragma once

#include <atomic>

/** Whether the loops that matter most (the voices' reads and their half-band filter) run
    eight lanes at once with AVX2 or four with SSE2. Both give the same values bit for bit
    (the same operations in the same order, lane by lane, and no fused multiply-add), so the
    choice changes the speed and never the sound.

    AVX2 is used where the processor and the system offer it. Any thread may ask; the switch
    is for comparing the two forms (tests, benchmarks) and is set before the loops run. */
namespace VectorUnits
{
    /** Whether the processor and the system offer AVX2 at all. */
    bool hasAvx2() noexcept;

    /** Allows the eight-lane forms (where there is AVX2) or keeps to the four-lane ones. */
    void allowAvx2 (bool allowed) noexcept;

    namespace Detail
    {
        /** Set once AVX2 is found (while the process starts) and allowed. */
        extern std::atomic<bool> avx2InUse;
    }

    /** Whether the eight-lane forms run now: a flag read, cheap enough for every short run. */
    inline bool useAvx2() noexcept           { return Detail::avx2InUse.load (std::memory_order_relaxed); }
}

#if (defined (__GNUC__) || defined (__clang__)) && (defined (__x86_64__) || defined (__i386__))
 #define LUMENARA_AVX2_TARGET __attribute__ ((target ("avx2")))
 #define LUMENARA_HAS_AVX2_FORMS 1
#else
 #define LUMENARA_AVX2_TARGET
 #define LUMENARA_HAS_AVX2_FORMS 0
#endif

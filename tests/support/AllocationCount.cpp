/*
 * Puts its own malloc, calloc, realloc and free in front of glibc's, noting each call in
 * thread-local counters before passing it on. The counters move only while a ScopedAllocationCount
 * lives on that thread. Each scope subtracts the total at its start, so scopes may nest, but must
 * end innermost first on their own thread.
 */
#include "AllocationCount.h"

#include <cstdint>
#include <cstdlib>

extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void __libc_free (void*);

namespace
{
    thread_local int countingDepth = 0;
    thread_local int allocatorCalls = 0;
    thread_local size_t largestRequest = 0;

    // Runs inside the allocator, so it must not allocate itself: that would call it again without
    // end.
    inline void noteCall (size_t bytes = 0) noexcept
    {
        if (countingDepth > 0)
        {
            ++allocatorCalls;
            if (bytes > largestRequest)
                largestRequest = bytes;
        }
    }
}

namespace lumenara::test
{
    ScopedAllocationCount::ScopedAllocationCount() noexcept
        : countAtStart (allocatorCalls), largestBefore (largestRequest)
    {
        largestRequest = 0;
        ++countingDepth;
    }

    ScopedAllocationCount::~ScopedAllocationCount()
    {
        // With 100 bytes noted outside and 40 inside, the outer scope gets its 100 back; with 200
        // inside, it keeps 200.
        --countingDepth;
        // An enclosing count saw what this one did.
        if (largestBefore > largestRequest)
            largestRequest = largestBefore;
    }

    int ScopedAllocationCount::get() const noexcept               { return allocatorCalls - countAtStart; }
    size_t ScopedAllocationCount::getLargestRequest() const noexcept { return largestRequest; }

   #if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
    bool ScopedAllocationCount::isAvailable() noexcept { return false; }
   #else
    bool ScopedAllocationCount::isAvailable() noexcept { return true; }
   #endif
}

// Sanitizers bring their own allocator, which must not be replaced.
#if ! (defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__))
extern "C" void* malloc (size_t n)             { noteCall (n); return __libc_malloc (n); }
// A product too big for size_t is noted as SIZE_MAX, not as its small wrapped value.
extern "C" void* calloc (size_t n, size_t s)   { noteCall (s != 0 && n > SIZE_MAX / s ? SIZE_MAX : n * s); return __libc_calloc (n, s); }
extern "C" void* realloc (void* p, size_t n)   { noteCall (n); return __libc_realloc (p, n); }
extern "C" void free (void* p)                 { if (p != nullptr) noteCall(); __libc_free (p); }
#endif

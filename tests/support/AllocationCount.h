#pragma once

#include <cstddef>

namespace lumenara::test
{
    /** Counts the calls to the C allocator (malloc, calloc, realloc and free, where operator
        new and JUCE's containers end too) made on the calling thread while it lives: what a
        block that must not allocate on the audio thread did, and the largest request among
        them: what reading a small hostile file asked for. A program that uses it has the
        allocator replaced for all its tests, which changes nothing for them. Under sanitizers,
        which bring an allocator of their own, nothing is counted and isAvailable() is false. */
    class ScopedAllocationCount
    {
    public:
        ScopedAllocationCount() noexcept;
        ~ScopedAllocationCount();

        int get() const noexcept;

        /** The most bytes one call asked for (0 when none was made). */
        size_t getLargestRequest() const noexcept;

        static bool isAvailable() noexcept;

    private:
        int countAtStart;
        size_t largestBefore;
    };
}

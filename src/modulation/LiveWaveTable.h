#pragma once

#include <array>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

/** The table a wave generator plays, as its readers see it: replaced whole by each
    publication, and read without a lock, so the audio thread never waits for a render.

    Two tables take turns: a publication fills the one nobody reads, makes it the one readers
    find, and then waits until every read that may still hold the other has ended, so that the
    next publication may fill that one. Reads last a lookup or a block's few lookups.

    Threads: read() on any thread, any number at once; it never waits, allocates or frees.
    publish() on one thread at a time (the generator's renderer, which holds the generator's
    lock); it may allocate and wait. */
class LiveWaveTable
{
public:
    explicit LiveWaveTable (size_t size) : tables { std::vector<float> (size, 0.0f), std::vector<float> (size, 0.0f) } {}

    LiveWaveTable (const LiveWaveTable&) = delete;
    LiveWaveTable& operator= (const LiveWaveTable&) = delete;

    /** Returns reader (table) for the table in effect. */
    template <typename Reader>
    auto read (Reader&& reader) const noexcept
    {
        // Counted before the table is looked up: a publication that replaces it meanwhile
        // waits for this read to end.
        const Reading reading (readers);
        return reader (*current.load (std::memory_order_seq_cst));
    }

    /** fill (table) writes the next table into storage no reader holds (it keeps what the
        last-but-one publication left); then readers find it. */
    template <typename Filler>
    void publish (Filler&& fill)
    {
        auto* next = current.load (std::memory_order_relaxed) == &tables[0] ? &tables[1] : &tables[0];
        fill (*next);
        current.store (next, std::memory_order_seq_cst);

        while (readers.load (std::memory_order_seq_cst) != 0)
            std::this_thread::yield();
    }

private:
    struct Reading
    {
        explicit Reading (std::atomic<int>& count) noexcept : counter (count)  { counter.fetch_add (1, std::memory_order_seq_cst); }
        ~Reading()                                                             { counter.fetch_sub (1, std::memory_order_release); }
        std::atomic<int>& counter;
    };

    std::array<std::vector<float>, 2> tables;
    std::atomic<const std::vector<float>*> current { &tables[0] };
    mutable std::atomic<int> readers { 0 };
};

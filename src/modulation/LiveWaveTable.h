#pragma once

#include <array>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

/** The table a wave generator plays, as its readers see it: replaced whole by each
    publication, and read without a lock, so the audio thread never waits for a render.

    Two tables take turns, each with a count of the reads under way in it: a publication fills
    the one not in use, makes it the one readers find, and then waits until the reads that
    began in the other have ended (reads that begin later find the new one, so the wait is
    short however busy the readers are), so that the next publication may fill that one.
    Reads last a lookup or a block's few lookups.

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
        const Reading reading (*this);
        return reader (tables[(size_t) reading.index]);
    }

    /** fill (table) writes the next table into storage no reader holds (it keeps what the
        last-but-one publication left); then readers find it. */
    template <typename Filler>
    void publish (Filler&& fill)
    {
        const auto next = 1 - current.load (std::memory_order_relaxed);
        fill (tables[(size_t) next]);
        current.store (next, std::memory_order_seq_cst);

        while (readers[(size_t) (1 - next)].load (std::memory_order_seq_cst) != 0)
            std::this_thread::yield();
    }

private:
    /** A read counted in the table it reads. The count is taken before the table is checked
        once more: either the publication that replaces it sees the count and waits, or the
        read sees the replacement and moves to it. */
    struct Reading
    {
        explicit Reading (const LiveWaveTable& t) noexcept : table (t)
        {
            for (;;)
            {
                index = table.current.load (std::memory_order_seq_cst);
                table.readers[(size_t) index].fetch_add (1, std::memory_order_seq_cst);

                if (table.current.load (std::memory_order_seq_cst) == index)
                    return;

                table.readers[(size_t) index].fetch_sub (1, std::memory_order_release);
            }
        }

        ~Reading()   { table.readers[(size_t) index].fetch_sub (1, std::memory_order_release); }

        const LiveWaveTable& table;
        int index = 0;
    };

    std::array<std::vector<float>, 2> tables;
    std::atomic<int> current { 0 };
    mutable std::array<std::atomic<int>, 2> readers {};
};

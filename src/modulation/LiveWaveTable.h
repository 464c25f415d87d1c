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

    A reader far more frequent than the publications (a modulator asked by every voice in
    every span) may keep a Copy of the table in effect: it is read without counting the read
    (two locked instructions, each waiting for the reader's pending stores), and taken up
    again only after a publication.

    Threads: read() on any thread, any number at once; it never waits, allocates or frees.
    publish() on one thread at a time (the generator's renderer, which holds the generator's
    lock); it may allocate and wait. */
class LiveWaveTable
{
public:
    explicit LiveWaveTable (size_t size) : tables { std::vector<float> (size, 0.0f), std::vector<float> (size, 0.0f) } {}

    LiveWaveTable (const LiveWaveTable&) = delete;
    LiveWaveTable& operator= (const LiveWaveTable&) = delete;

    /** A reader's own copy of the table in effect and the publication it holds. It belongs to
        one thread at a time, and allocates only when made: a table larger than its room is
        read from the live table instead. */
    class Copy
    {
    public:
        explicit Copy (size_t room)   { values.reserve (room); }

    private:
        friend class LiveWaveTable;
        std::vector<float> values;
        const LiveWaveTable* source = nullptr;   // none yet, or a table too large for the room
        unsigned int publication = 0;
    };

    /** Returns reader (table) for the table in effect. */
    template <typename Reader>
    auto read (Reader&& reader) const noexcept
    {
        const Reading reading (*this);
        return reader (tables[(size_t) reading.index]);
    }

    /** read (reader) through a copy, which gives the same table without counting a read
        until the next publication. */
    template <typename Reader>
    auto read (Copy& copy, Reader&& reader) const noexcept
    {
        // The count is read before the table: a copy taken meanwhile of a later publication
        // is only taken again once more.
        const auto published = publications.load (std::memory_order_acquire);
        const auto& values = copy.values;

        if (copy.source == this && copy.publication == published)
            return reader (values);

        const Reading reading (*this);
        const auto& live = tables[(size_t) reading.index];

        if (live.size() > copy.values.capacity())
        {
            copy.source = nullptr;
            return reader (live);
        }

        copy.values.assign (live.begin(), live.end());
        copy.source = this;
        copy.publication = published;
        return reader (values);
    }

    /** fill (table) writes the next table into storage no reader holds (it keeps what the
        last-but-one publication left); then readers find it. */
    template <typename Filler>
    void publish (Filler&& fill)
    {
        const auto next = 1 - current.load (std::memory_order_relaxed);
        fill (tables[(size_t) next]);
        current.store (next, std::memory_order_seq_cst);
        publications.fetch_add (1, std::memory_order_release);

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
    std::atomic<unsigned int> publications { 0 };
    mutable std::array<std::atomic<int>, 2> readers {};
};

#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** A start request of the clip player for one block: where the clip starts playing, the
    sample of the block at which it takes effect, and the velocity (0 is a release). */
struct PlayPoint
{
    double position = 0.0;
    int offset = 0;
    float velocity = 1.0f;
};

/** The play points handed to the audio thread. Any thread adds (a view's click, the MIDI
    adaptor, the block itself); the audio thread drains the list once per block. Storage is
    fixed, so neither side allocates, and the spin lock is held for a copy of a few points;
    requests beyond the capacity in one block are dropped. */
class PlayPointList
{
public:
    static constexpr int capacity = 256;

    /** A fixed-capacity list of points, owned by one thread. */
    struct Points
    {
        bool add (const PlayPoint& p) noexcept
        {
            if (count >= capacity)
                return false;
            items[(size_t) count++] = p;
            return true;
        }

        void clear() noexcept                  { count = 0; }
        int size() const noexcept              { return count; }
        bool isEmpty() const noexcept          { return count == 0; }
        const PlayPoint* begin() const noexcept { return items.data(); }
        const PlayPoint* end() const noexcept   { return items.data() + count; }
        PlayPoint& operator[] (int i) noexcept  { return items[(size_t) i]; }

        /** Orders the points by offset, keeping the order of equal offsets (insertion sort:
            a block holds a few points, and it never allocates). */
        void sortByOffset() noexcept
        {
            for (int i = 1; i < count; ++i)
                for (int j = i; j > 0 && items[(size_t) j].offset < items[(size_t) j - 1].offset; --j)
                    std::swap (items[(size_t) j], items[(size_t) j - 1]);
        }

    private:
        std::array<PlayPoint, capacity> items {};
        int count = 0;
    };

    void add (const PlayPoint& p) noexcept
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        pending.add (p);
    }

    /** Appends the pending points to the block's list and empties the pending list. */
    void drainInto (Points& block) noexcept
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        for (const auto& p : pending)
            block.add (p);
        pending.clear();
    }

    void clear() noexcept
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        pending.clear();
    }

private:
    juce::SpinLock lock;
    Points pending;
};

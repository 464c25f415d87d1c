#pragma once

#include <array>
#include <atomic>
#include <memory>

#include <juce_core/juce_core.h>

class MidiParam;

/** An owned, append-only list of parameters whose storage never moves.

    Processors grow their parameter lists on the message thread (a slot mirroring a newly
    hosted plug-in, an array that grows on demand) while the audio thread walks them. A
    plain array would reallocate under the reader; here parameters live in fixed chunks that
    are only ever added, so a reader that saw a count can read every entry below it without
    a lock. Appends must come from one thread at a time. */
class ParamList
{
public:
    ParamList() = default;
    ~ParamList();

    int size() const noexcept { return count.load (std::memory_order_acquire); }
    bool isEmpty() const noexcept { return size() == 0; }

    /** The parameter at i, or null outside 0..size()-1. */
    MidiParam* operator[] (int i) const noexcept;

    /** Takes ownership and appends; returns the parameter. */
    MidiParam* add (std::unique_ptr<MidiParam> p);

    /** The parameter at i has been handed to a host processor, which deletes it: the list
        keeps it listed but no longer deletes it. */
    void releaseOwnership (int i);
    bool isOwned (int i) const { return i >= 0 && i < size() && ! released[i]; }

    static constexpr int chunkSize = 64;
    static constexpr int maxChunks = 256;

private:
    std::array<std::atomic<MidiParam**>, maxChunks> chunks {};
    std::atomic<int> count { 0 };
    juce::BigInteger released;

    ParamList (const ParamList&) = delete;
    ParamList& operator= (const ParamList&) = delete;
};

#pragma once

#include "SampleData.h"

/** A stretch of a sample's own frames at twice their rate, for a voice slot that reads them
    slowly: index 2k is frame k of the stretch, 2k + 1 the value halfway to the next frame,
    from the half-band filter (frames outside the sample count as silence). The stretch is
    kept from one piece to the next and only extended as the reads move on, so each frame is
    doubled once rather than once per piece that reads it, and a short loop is doubled once
    for as long as it plays. A doubled value depends on the sample's frames alone, never on
    the pieces that asked for it.

    Owned by one slot; prepare() off the audio thread, everything else on it, without
    allocating. */
class DoubledFrames
{
public:
    /** Takes stretches of up to maxFrames frames, and makes room to keep several; forgets
        what was kept. */
    void prepare (int maxFrames);

    /** The most frames one stretch may hold. */
    int getMaxFrames() const noexcept                  { return maxFrames; }

    /** Frames doubled ahead of a stretch that moves on, so that the next pieces find them
        (a short piece then costs no run of the filter of its own). */
    static constexpr int readAhead = 64;

    /** Forgets what was kept (the slot starts another region). */
    void forget() noexcept                             { keptOf = nullptr; keptFirst = keptEnd = 0; }

    /** Frames first to first + count - 1 of frames (first may lie before the sample) at twice
        their rate, in left and right: 2 count values each. False, with nothing changed, when
        count is not 1 to getMaxFrames(). */
    bool cover (const SampleData::View& frames, int first, int count, const float*& left, const float*& right) noexcept;

    /** The same frames as cover() gives, but only where they are kept already: false, with
        nothing changed, when any of them is not (or count is not 1 to getMaxFrames()). Lets
        another slot reading the same sample use them rather than double them again. */
    bool find (const SampleData::View& frames, int first, int count, const float*& left, const float*& right) const noexcept;

private:
    static const void* framesOf (const SampleData::View& frames) noexcept;
    void doubleInto (const SampleData::View& frames, int first, int end) noexcept;
    void moveKept (int newFirst, int from, int to) noexcept;

    int maxFrames = 0, capacity = 0;

    // The most frames doubled in one run of the filter (longer runs go in several).
    static constexpr int windowFrames = 128;

    // Frames keptFirst to keptEnd - 1 of the sample whose frames start at keptOf, at twice
    // their rate, from the start of kept; kept holds capacity frames.
    juce::AudioBuffer<float> kept { 2, 0 };
    const void* keptOf = nullptr;
    int keptFirst = 0, keptEnd = 0;
};

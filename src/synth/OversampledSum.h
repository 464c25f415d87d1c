#pragma once

#include "dsp/HalfBandDecimator.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The anti-aliased reads of a voice's slots at twice the output rate, summed, brought down
    to the output rate by one half-band filter for all of them: the filter is linear, so one
    run over the sum gives what a run per slot would (to the last bit with one slot, within
    float rounding with more), at the cost of one.

    Each slot keeps its own reads with its own filter history before them (a region that
    starts afresh starts from silence, whatever its neighbours play); the sum takes both.
    Slots that hand in a whole block are brought down straight from where their reads lie,
    summed inside the filter in the order they were added (so the values are those of adding
    them one by one); a slot in pieces is summed into buffers, with the whole blocks before it.
    Owned by a voice: prepare() off the audio thread, the rest on it, without allocating once
    prepared. */
class OversampledSum
{
public:
    static constexpr int evenHistory = HalfBandDecimator::evenHistory;
    static constexpr int oddHistory = HalfBandDecimator::oddHistory;

    /** Makes room for blocks of up to maxFrames output frames. */
    void prepare (int maxFrames);

    /** Starts a block of numFrames output frames with nothing in it. A block longer than the
        prepared size makes room first (allocating, as an unprepared slot does). */
    void begin (int numFrames)
    {
        if (numFrames > room)
            prepare (numFrames);

        frames = numFrames;
        summed = false;
        numWhole = 0;
    }

    /** Adds a slot's reads of frames from to from + count - 1 of the block: per channel, even
        and odd point at the reads of frame from, with the slot's filter history (evenHistory
        and oddHistory values) before them. The history counts only when from is 0: later,
        it is the slot's own reads, already added. Reads of a whole block are used where they
        lie, without a copy, so they must stay there until decimateAdding(). */
    void add (const float* const (&even)[2], const float* const (&odd)[2], int from, int count) noexcept
    {
        // A slot's reads of the whole block wait where they lie, to be brought down with the
        // others' straight from there (a voice of one region sums nothing).
        if (! summed && from == 0 && count == frames && numWhole < maxWhole)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                whole[ch].even[numWhole] = even[ch];
                whole[ch].odd[numWhole] = odd[ch];
            }

            ++numWhole;
            return;
        }

        addPiece (even, odd, from, count);
    }

    /** Whether any slot added reads since begin(). */
    bool holdsReads() const noexcept                  { return summed || numWhole > 0; }

    /** Adds the sum, at the output rate, into the first frames of both channels of out; adds
        nothing when no slot added reads. */
    void decimateAdding (juce::AudioBuffer<float>& out) noexcept
    {
        if (frames <= 0)
            return;

        // Whole blocks alone (the usual case) are brought down straight from where they lie.
        if (summed)
            decimateSummed (out);
        else if (numWhole > 0)
            HalfBandDecimator::decimateAddingSum (whole, 2, numWhole, out.getArrayOfWritePointers(), frames);
    }

private:
    void addPiece (const float* const (&even)[2], const float* const (&odd)[2], int from, int count) noexcept;
    void sumWholeBlocks() noexcept;
    void decimateSummed (juce::AudioBuffer<float>& out) noexcept;

    juce::AudioBuffer<float> even { 2, 0 }, odd { 2, 0 };
    int room = 0;          // the frames a block may hold without making room
    int frames = 0;
    bool summed = false;   // the buffers hold the sum of what was added

    // Slots' reads of the whole block per channel, where they lie, not yet in the buffers.
    static constexpr int maxWhole = HalfBandDecimator::maxStreams;
    HalfBandDecimator::Streams whole[2] {};
    int numWhole = 0;
};

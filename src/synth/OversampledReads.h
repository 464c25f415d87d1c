#pragma once

#include "dsp/HalfBandDecimator.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** A voice slot's reads at twice the output rate, per channel, kept as their even and odd
    phases (HalfBandDecimator::decimateAdding's form), each behind the half-band filter's
    history of that phase: the last reads of the pieces before.

    A piece's reads are written right after the reads of the piece before, in memory with room
    for two pieces, so the history is where those reads already lie: it is moved to the front
    only when the room runs out, at most every other piece, rather than after every one. The
    reads of a piece stay where they are until the next piece begins.

    Owned by a slot: prepare() off the audio thread (an unprepared slot grows on the audio
    thread, as it always did), the rest on the audio thread, without allocating. */
class OversampledReads
{
public:
    static constexpr int evenHistory = HalfBandDecimator::evenHistory;
    static constexpr int oddHistory = HalfBandDecimator::oddHistory;

    /** Makes room for pieces of up to maxFrames frames, keeping the history. */
    void prepare (int maxFrames);

    /** The most frames a piece may hold. */
    int getMaxFrames() const noexcept                  { return maxFrames; }

    /** Forgets the history: the next piece starts from silence. */
    void silence() noexcept;

    /** Starts a piece of numFrames (at most getMaxFrames()) after the last one. */
    void begin (int numFrames) noexcept;

    /** Where the piece's reads go, frame 0 on; the history lies before it. */
    float* even (int channel) noexcept                 { return evens.getWritePointer (channel, evenHistory + cursor); }
    float* odd (int channel) noexcept                  { return odds.getWritePointer (channel, oddHistory + cursor); }

private:
    juce::AudioBuffer<float> evens { 2, 0 }, odds { 2, 0 };
    int maxFrames = 0, room = 0;
    int cursor = 0;      // the piece's first read, counted from the end of the history at the front
    int lastPiece = 0;   // the frames of the piece before, which the next one starts after
};

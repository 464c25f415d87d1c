#pragma once

#include "dsp/HalfBandDecimator.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** A voice slot's reads at twice the output rate, per channel, kept as their even and odd
    phases (HalfBandDecimator::decimateAdding's form), each behind the half-band filter's
    history of that phase: the last reads of the pieces before.

    A piece's reads are written right after the reads of the piece before, in memory with room
    for several pieces, so the history is where those reads already lie: it is moved to the
    front only when the room runs out, once in many pieces, rather than after every one. The
    reads of a piece stay where they are until the next piece begins. A slot may read past its
    piece (ahead, for the pieces to come): those reads stay where they lie for the next pieces.

    Owned by a slot: prepare() off the audio thread (an unprepared slot grows on the audio
    thread, as it always did), the rest on the audio thread, without allocating. */
class OversampledReads
{
public:
    static constexpr int evenHistory = HalfBandDecimator::evenHistory;
    static constexpr int oddHistory = HalfBandDecimator::oddHistory;

    /** Makes room for pieces of up to maxFrames reads (the piece's own and those read ahead),
        keeping the history; reads made ahead are dropped. */
    void prepare (int maxFrames);

    /** The most reads a piece may hold. */
    int getMaxFrames() const noexcept                  { return maxFrames; }

    /** Forgets the history: the next piece starts from silence. */
    void silence() noexcept;

    /** Starts a piece of numFrames after the last one, with room for `reach` reads from its
        first frame on (at least numFrames, at most getMaxFrames()). The first `kept` of them
        (at most reach) were read ahead with the pieces before, and are still there. Returns
        whether the reads moved in memory (to make room), so that pointers to them are stale. */
    bool begin (int numFrames, int kept, int reach) noexcept;
    bool begin (int numFrames) noexcept                { return begin (numFrames, 0, numFrames); }

    /** Where the piece's reads go, frame 0 on; the history lies before it. */
    float* even (int channel) noexcept                 { return evenData[channel] + evenHistory + cursor; }
    float* odd (int channel) noexcept                  { return oddData[channel] + oddHistory + cursor; }

private:
    juce::AudioBuffer<float> evens { 2, 0 }, odds { 2, 0 };
    float* evenData[2] {};   // each channel of evens and odds, taken once as they are made
    float* oddData[2] {};
    int maxFrames = 0, room = 0;
    int cursor = 0;      // the piece's first read, counted from the end of the history at the front
    int lastPiece = 0;   // the frames of the piece before, which the next one starts after
};

#pragma once

#include <array>

/** A linear-phase half-band low-pass that halves a sample rate: it passes up to 0.4 of the
    lower rate and stops (by about 70 dB) from 0.6 of it, so whatever lay between the lower
    and the higher rate's Nyquist limits is gone before it can fold back.

    Used in two places: the sampler renders its voices at twice the output rate and brings
    them down with it, and a sample's band-limited copies (each an octave lower than the one
    before) are made with it at load time. Stateless: the caller keeps the history. */
class HalfBandDecimator
{
public:
    static constexpr int numTaps = 47;

    /** Output samples lag the input by this many input samples (the filter's centre). */
    static constexpr int delay = (numTaps - 1) / 2;

    /** out[i] = the filter centred on input[2i + delay], for i in 0..numOut-1; input must hold
        2 numOut + numTaps - 2 samples. */
    static void decimate (const float* input, float* out, int numOut) noexcept;

    /** The same filter on a stream kept as its even and odd samples apart: output i is the
        filter on the stream up to odd[i], centred on even[i - evenHistory]. even must hold
        evenHistory values before index 0 and odd oddHistory; the result is added into out.
        The output lags the stream by exactly evenHistory output samples. */
    static constexpr int evenHistory = (numTaps - 3) / 4;
    static constexpr int oddHistory = 2 * evenHistory + 1;
    static void decimateAdding (const float* even, const float* odd, float* out, int numOut) noexcept;

    /** One channel's streams for decimateAddingSum, each in decimateAdding's form (with its
        history before index 0). */
    static constexpr int maxStreams = 4;
    struct Streams
    {
        const float* even[maxStreams];
        const float* odd[maxStreams];
    };

    /** decimateAdding on the sum of the first numStreams (1 to maxStreams) streams of each
        channel, added in the order given, into out[channel]: the very values of summing them
        into one stream first and bringing that down, without the summed copy of the values
        the filter reads only once. */
    static void decimateAddingSum (const Streams* channels, int numChannels, int numStreams, float* const* out, int numOut) noexcept;

    /** The same filter doubling a rate: out[2 m] is in[m] and out[2 m + 1] the value halfway
        between in[m] and in[m + 1], for m in 0..count-1, each halfway value going out beside
        its own value as it is made. in must hold halfwayReach values before in[0] and after
        in[count]; out (2 count values) must not overlap in. */
    static constexpr int halfwayReach = evenHistory;
    static void interpolateHalfwayInterleaved (const float* in, float* out, int count) noexcept;

    /** The filter's taps, for inspection: symmetric, every other one zero but the centre. */
    static const std::array<float, numTaps>& taps() noexcept;
};

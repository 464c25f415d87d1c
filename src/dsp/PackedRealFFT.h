#pragma once

#include <juce_dsp/juce_dsp.h>

#include <complex>
#include <vector>

/** The forward transform of N real samples (N a power of two, at least 2) at the cost of one
    complex transform of N / 2 points.

    JUCE's portable engine turns real input into a full N-point complex transform; this packs
    the even samples into the real parts and the odd ones into the imaginary parts of N / 2
    values, transforms those, and untangles the two interleaved spectra with a table of
    twiddles. The result matches the N-point transform to float rounding, which suits the
    views; audio paths that must stay bit-exact keep their own transforms.

    Owner: built (and all its storage sized) on the message thread; forward() neither allocates
    nor blocks, and one thread at a time may run it. */
class PackedRealFFT
{
public:
    explicit PackedRealFFT (int size);

    int getSize() const noexcept { return size; }

    /** Bins 0 … N/2 of samples[n] * window[n] (window may be null for none) into bins, which
        must hold N / 2 + 1 values. */
    void forward (const float* samples, const float* window, std::complex<float>* bins) noexcept;

private:
    int size, half;
    juce::dsp::FFT fft;
    std::vector<std::complex<float>> twiddles;          // e^(-2πik/N), k = 0 … N/2
    std::vector<std::complex<float>> packed, spectrum;  // N/2 each

    JUCE_DECLARE_NON_COPYABLE (PackedRealFFT)
};

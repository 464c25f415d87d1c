#pragma once

#include <juce_dsp/juce_dsp.h>

#include <complex>
#include <memory>
#include <vector>

/** A real transform of N samples (N a power of two) with its periodic Hann window
    (w[k] = (1 - cos(2πk / N)) / 2), for effects that work frame by frame on the audio thread.

    Unlike FFTProcessor, which views also read, it has no lock and no other reader: its owner
    sizes it during preparation and the audio thread alone runs the transforms, which neither
    allocate nor block. forward() and inverse() make a unit-gain round trip. */
class RealSpectrumTransform
{
public:
    /** Sizes the transform for N = size raised to a power of two (at least 4). Allocates. */
    void setSize (int size);

    int getSize() const noexcept                  { return size; }
    const float* getWindow() const noexcept       { return window.data(); }

    /** N samples in, bins 0 … N/2 out (spectrum must hold at least N / 2 + 1 values). */
    void forward (const float* samples, std::complex<float>* spectrum) noexcept;

    /** Bins 0 … N/2 in (the upper half is implied by symmetry), N samples out. */
    void inverse (const std::complex<float>* spectrum, float* samples) noexcept;

    /** forward() of two signals at the cost of one complex transform. */
    void forwardPair (const float* a, const float* b, std::complex<float>* spectrumA, std::complex<float>* spectrumB) noexcept;

    /** inverse() of two spectra at the cost of one complex transform. */
    void inversePair (const std::complex<float>* spectrumA, const std::complex<float>* spectrumB, float* a, float* b) noexcept;

private:
    int size = 0;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> window, work;
    std::vector<std::complex<float>> pairIn, pairOut;
};

/*
 * Turns blocks of real samples into half spectra and back, one signal at a time or two packed into
 * a single complex transform. setSize must run first, as it creates the transform, the window and
 * the buffers the other methods share. Because of those shared buffers, calls on one object must
 * not overlap.
 */
#include "RealSpectrumTransform.h"

void RealSpectrumTransform::setSize (int requested)
{
    // Rounds up to a power of two: 1000 has a logarithm of about 9.97, so the order is 10 and the
    // size 1024.
    const auto order = juce::jmax (2, (int) std::ceil (std::log2 ((double) juce::jmax (4, requested))));
    if (fft != nullptr && fft->getSize() == (1 << order))
        return;

    fft = std::make_unique<juce::dsp::FFT> (order);
    size = fft->getSize();
    // JUCE's real transforms work in place and need room for 2N floats.
    work.assign ((size_t) (2 * size), 0.0f);
    pairIn.assign ((size_t) size, {});
    pairOut.assign ((size_t) size, {});
    window.resize ((size_t) size);

    // Dividing by size, not size - 1, makes the window periodic: for N = 4 it is 0, 0.5, 1, 0.5.
    for (int k = 0; k < size; ++k)
        window[(size_t) k] = 0.5f * (1.0f - (float) std::cos (juce::MathConstants<double>::twoPi * k / size));
}

void RealSpectrumTransform::forward (const float* samples, std::complex<float>* spectrum) noexcept
{
    std::copy (samples, samples + size, work.begin());
    std::fill (work.begin() + size, work.end(), 0.0f);
    fft->performRealOnlyForwardTransform (work.data(), true);

    const auto* bins = reinterpret_cast<const std::complex<float>*> (work.data());
    std::copy (bins, bins + size / 2 + 1, spectrum);
}

void RealSpectrumTransform::inverse (const std::complex<float>* spectrum, float* samples) noexcept
{
    auto* bins = reinterpret_cast<std::complex<float>*> (work.data());
    std::copy (spectrum, spectrum + size / 2 + 1, bins);

    // JUCE's inverse reads the whole spectrum; the upper half mirrors the lower.
    for (int k = size / 2 + 1; k < size; ++k)
        bins[k] = std::conj (bins[size - k]);

    fft->performRealOnlyInverseTransform (work.data());
    std::copy (work.begin(), work.begin() + size, samples);
}

void RealSpectrumTransform::forwardPair (const float* a, const float* b, std::complex<float>* spectrumA,
                                         std::complex<float>* spectrumB) noexcept
{
    for (int k = 0; k < size; ++k)
        pairIn[(size_t) k] = { a[k], b[k] };

    fft->perform (pairIn.data(), pairOut.data(), false);

    // Z[k] = A[k] + i B[k], and A and B are symmetric: A[k] = (Z[k] + conj Z[N-k]) / 2,
    // B[k] = (Z[k] - conj Z[N-k]) / 2i.
    for (int k = 0; k <= size / 2; ++k)
    {
        const auto z = pairOut[(size_t) k];
        // The remainder maps k = 0 to bin 0, as size itself would be past the end.
        const auto mirror = std::conj (pairOut[(size_t) ((size - k) % size)]);
        spectrumA[k] = 0.5f * (z + mirror);
        spectrumB[k] = std::complex<float> (0.0f, -0.5f) * (z - mirror);
    }
}

void RealSpectrumTransform::inversePair (const std::complex<float>* spectrumA, const std::complex<float>* spectrumB,
                                         float* a, float* b) noexcept
{
    const std::complex<float> i (0.0f, 1.0f);

    for (int k = 0; k <= size / 2; ++k)
        pairIn[(size_t) k] = spectrumA[k] + i * spectrumB[k];
    // Rebuilds the upper half from the mirrored bins, so that both results come out real and
    // separate into real and imaginary parts.
    for (int k = size / 2 + 1; k < size; ++k)
        pairIn[(size_t) k] = std::conj (spectrumA[size - k]) + i * std::conj (spectrumB[size - k]);

    fft->perform (pairIn.data(), pairOut.data(), true);

    for (int k = 0; k < size; ++k)
    {
        a[k] = pairOut[(size_t) k].real();
        b[k] = pairOut[(size_t) k].imag();
    }
}

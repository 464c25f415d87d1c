#include "RealSpectrumTransform.h"

void RealSpectrumTransform::setSize (int requested)
{
    const auto order = juce::jmax (2, (int) std::ceil (std::log2 ((double) juce::jmax (4, requested))));
    if (fft != nullptr && fft->getSize() == (1 << order))
        return;

    fft = std::make_unique<juce::dsp::FFT> (order);
    size = fft->getSize();
    work.assign ((size_t) (2 * size), 0.0f);
    window.resize ((size_t) size);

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

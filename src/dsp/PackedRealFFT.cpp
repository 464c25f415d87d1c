#include "PackedRealFFT.h"

PackedRealFFT::PackedRealFFT (int sizeToUse)
    : size (juce::nextPowerOfTwo (juce::jmax (2, sizeToUse))),
      half (size / 2),
      fft (juce::findHighestSetBit ((juce::uint32) half)),
      twiddles ((size_t) half + 1),
      packed ((size_t) half),
      spectrum ((size_t) half)
{
    // Computed in double so that the table adds no error of its own beyond the final rounding.
    for (int k = 0; k <= half; ++k)
    {
        const auto phase = -juce::MathConstants<double>::twoPi * (double) k / (double) size;
        twiddles[(size_t) k] = { (float) std::cos (phase), (float) std::sin (phase) };
    }
}

void PackedRealFFT::forward (const float* samples, const float* window, std::complex<float>* bins) noexcept
{
    if (window != nullptr)
        for (int m = 0; m < half; ++m)
            packed[(size_t) m] = { samples[2 * m] * window[2 * m], samples[2 * m + 1] * window[2 * m + 1] };
    else
        for (int m = 0; m < half; ++m)
            packed[(size_t) m] = { samples[2 * m], samples[2 * m + 1] };

    fft.perform (packed.data(), spectrum.data(), false);

    // With Z the transform of the packed values, the even samples' spectrum is
    // E[k] = (Z[k] + conj Z[M-k]) / 2 and the odd samples' O[k] = (Z[k] - conj Z[M-k]) / 2i
    // (M = N/2, indices mod M); then X[k] = E[k] + e^(-2πik/N) O[k] for k = 0 … M.
    const auto* z = spectrum.data();
    const auto untangle = [this, bins] (int k, std::complex<float> zk, std::complex<float> mirror) noexcept
    {
        const auto sum = zk + mirror;
        const auto difference = zk - mirror;
        const std::complex<float> even (0.5f * sum.real(), 0.5f * sum.imag());
        const std::complex<float> odd (0.5f * difference.imag(), -0.5f * difference.real());
        const auto w = twiddles[(size_t) k];

        bins[k] = { even.real() + w.real() * odd.real() - w.imag() * odd.imag(),
                    even.imag() + w.real() * odd.imag() + w.imag() * odd.real() };
    };

    // Bins 0 and M both pair Z[0] with itself.
    untangle (0, z[0], std::conj (z[0]));

    for (int k = 1; k < half; ++k)
        untangle (k, z[k], std::conj (z[half - k]));

    untangle (half, z[0], std::conj (z[0]));
}

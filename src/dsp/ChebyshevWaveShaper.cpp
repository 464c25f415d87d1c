#include "ChebyshevWaveShaper.h"

namespace
{
    /** The low-pass, in units of the block's rate: it passes up to 0.45 of the rate within
        0.1 dB and stops from the Nyquist frequency on by 70 dB, at four times the rate. */
    constexpr double passbandEnd = 0.45;
    constexpr double stopbandStart = 0.5;
    constexpr double passbandRippleDb = -0.1;
    constexpr double stopbandDb = -70.0;
}

ChebyshevWaveShaper::ChebyshevWaveShaper()
{
    const auto oversampledRate = (double) oversampling;
    const auto designs = juce::dsp::FilterDesign<double>::designIIRLowpassHighOrderEllipticMethod (
        0.5 * (passbandEnd + stopbandStart), oversampledRate, (stopbandStart - passbandEnd) / oversampledRate,
        passbandRippleDb, stopbandDb);

    for (auto* design : designs)
    {
        const auto* k = design->getRawCoefficients();

        if (design->coefficients.size() == 3)   // a first-order section
            lowPass.push_back ({ k[0], k[1], 0.0, k[2], 0.0 });
        else
            lowPass.push_back ({ k[0], k[1], k[2], k[3], k[4] });
    }

    for (auto* states : { &imageStates, &antiAliasStates })
        for (auto& state : *states)
            state.resize (lowPass.size());

    prepareWorkArea (maxChannels, 512);
    resetStream();
}

void ChebyshevWaveShaper::setSampleRate (int, int maximumBlockSize)
{
    prepareWorkArea (maxChannels, juce::jmax (1, maximumBlockSize));
    resetStream();
}

void ChebyshevWaveShaper::setOrder (int newOrder) noexcept
{
    order.store (newOrder, std::memory_order_relaxed);
    statesToClear.store (true, std::memory_order_release);
}

void ChebyshevWaveShaper::prepareWorkArea (int numChannels, int numSamples)
{
    // Keeps its memory for shorter blocks; every sample is written before it is read.
    oversampledBuffer.setSize (numChannels, oversampling * numSamples, false, false, true);
}

void ChebyshevWaveShaper::resetStream() noexcept
{
    for (auto& interpolator : upInterpolators)
        interpolator.reset();

    // A fresh down-sampler takes one sample before its first output and four per output
    // after; fed that one sample now, it takes exactly four per output from every block, so
    // the stream is the same whatever the block lengths.
    for (auto& interpolator : downInterpolators)
    {
        interpolator.reset();
        const float silence = 0.0f;
        float unused = 0.0f;
        interpolator.process ((double) oversampling, &silence, &unused, 1);
    }

    for (auto* states : { &imageStates, &antiAliasStates })
        for (auto& state : *states)
            std::fill (state.begin(), state.end(), SectionState {});
}

double ChebyshevWaveShaper::runSection (const Section& f, SectionState& s, double x) noexcept
{
    const auto y = f.b0 * x + s.s1;
    s.s1 = f.b1 * x - f.a1 * y + s.s2;
    s.s2 = f.b2 * x - f.a2 * y;
    return y;
}

void ChebyshevWaveShaper::shape (float* samples, int count, int shapeOrder) const noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const auto x = samples[i];
        const auto x2 = x * x;

        switch (shapeOrder)
        {
            case 2:  samples[i] = 2.0f * x2; break;
            case 3:  samples[i] = x * (4.0f * x2 - 3.0f); break;
            case 4:  samples[i] = x2 * (8.0f * x2 - 8.0f); break;
            default: samples[i] = x * (x2 * (16.0f * x2 - 20.0f) + 5.0f); break;
        }
    }
}

void ChebyshevWaveShaper::runLowPass (juce::AudioBuffer<float>& buffer, std::array<CascadeState, maxChannels>& states) const noexcept
{
    const auto n = buffer.getNumSamples();
    const auto sections = lowPass.size();

    if (buffer.getNumChannels() >= 2)
    {
        // Both channels in one pass: their recursions are independent, so they overlap.
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);

        for (int i = 0; i < n; ++i)
        {
            auto x = (double) left[i], y = (double) right[i];
            for (size_t s = 0; s < sections; ++s)
            {
                x = runSection (lowPass[s], states[0][s], x);
                y = runSection (lowPass[s], states[1][s], y);
            }
            left[i] = (float) x;
            right[i] = (float) y;
        }
    }
    else if (buffer.getNumChannels() == 1)
    {
        auto* d = buffer.getWritePointer (0);

        for (int i = 0; i < n; ++i)
        {
            auto x = (double) d[i];
            for (size_t s = 0; s < sections; ++s)
                x = runSection (lowPass[s], states[0][s], x);
            d[i] = (float) x;
        }
    }
}

void ChebyshevWaveShaper::postFilter (juce::AudioBuffer<float>& buffer) noexcept
{
    runLowPass (buffer, imageStates);
}

void ChebyshevWaveShaper::processBlock (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto shapeOrder = order.load (std::memory_order_relaxed);
    const auto n = buffer.getNumSamples();

    if (shapeOrder < 2 || shapeOrder > 5 || n < 1)
        return;

    if (statesToClear.exchange (false, std::memory_order_acquire))
        resetStream();

    const auto channels = juce::jmin (buffer.getNumChannels(), maxChannels);
    prepareWorkArea (channels, n);   // allocates only for a block longer than any before
    const auto length = oversampling * n;

    for (int c = 0; c < channels; ++c)
    {
        auto* work = oversampledBuffer.getWritePointer (c);
        upInterpolators[(size_t) c].process (1.0 / oversampling, buffer.getReadPointer (c), work, length);
    }

    postFilter (oversampledBuffer);

    for (int c = 0; c < channels; ++c)
        shape (oversampledBuffer.getWritePointer (c), length, shapeOrder);

    runLowPass (oversampledBuffer, antiAliasStates);

    for (int c = 0; c < channels; ++c)
        downInterpolators[(size_t) c].process ((double) oversampling, oversampledBuffer.getReadPointer (c), buffer.getWritePointer (c), n);
}

#include "FFT_Frame.h"

#include "FFTProcessor.h"

namespace
{
    void resizeZeroed (juce::Array<float>& a, int n)
    {
        a.resize (n);
        juce::FloatVectorOperations::clear (a.getRawDataPointer(), n);
    }

    template <typename T>
    void resizeDefault (juce::Array<T>& a, int n)
    {
        a.clearQuick();
        a.insertMultiple (0, T(), n);
    }
}

FFT_Frame::FFT_Frame (int resolution)
{
    set_FFT_Res (resolution, defaultMelBands);
}

void FFT_Frame::set_FFT_Res (int resolution, int melBands)
{
    const auto n = juce::jmax (0, resolution);
    const auto m = juce::jmax (0, melBands);

    resizeDefault (spectrum, n);
    resizeDefault (bins, n);
    resizeZeroed (magnitudeChange, n / 2);
    resizeZeroed (timeData, 2 * n);
    resizeZeroed (melSpectrum, m);
    resizeZeroed (melChange, m);
    resizeZeroed (melPhases, m);
    resizeZeroed (mfcc, m / 2);

    clear();
}

void FFT_Frame::clear()
{
    juce::FloatVectorOperations::clear (timeData.getRawDataPointer(), timeData.size());
    std::fill (spectrum.begin(), spectrum.end(), std::complex<float>());
    mfccOutliers.clear();
    isEmpty = true;
}

void FFT_Frame::setSpectrum (const juce::Array<std::complex<float>>& values)
{
    jassert (values.size() <= getResolution());

    if (values.size() < getResolution())
        set_FFT_Res (values.size(), defaultMelBands);

    isEmpty = false;
    std::copy (values.begin(), values.begin() + juce::jmin (values.size(), getResolution()), spectrum.begin());

    for (int i = 0; i < getResolution() / 2; ++i)
    {
        const auto value = spectrum.getUnchecked (i);
        auto& bin = bins.getReference (i);
        bin.magnitude = std::abs (value);
        bin.phase = std::atan2 (value.imag(), value.real());
    }
}

//==============================================================================
float FFT_Frame::calculateChangeFrom (const FFT_Frame& previous, int hop)
{
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;
    const auto n = getResolution();

    for (int i = 0; i < n / 2; ++i)
    {
        const auto before = i < previous.bins.size() ? previous.bins.getUnchecked (i) : FFT_Bin();
        auto& bin = bins.getReference (i);

        bin.magnitudeChange = bin.magnitude - before.magnitude;
        magnitudeChange.set (i, bin.magnitudeChange);

        bin.phaseChange = std::fmod (bin.phase - before.phase + twoPi, twoPi);

        // A steady partial at bin i advances its phase by 2 pi i hop / N over the hop.
        const auto expected = std::fmod ((float) i / (float) n * twoPi * (float) hop, twoPi);
        bin.phaseDeviation = (expected - bin.phaseChange) / juce::MathConstants<float>::pi;
    }

    return refreshStats (magnitudeChange, changeStats);
}

void FFT_Frame::calculateMelSpectrum (int bands, float sampleRate)
{
    if (melSpectrum.size() != bands)
        resizeZeroed (melSpectrum, bands);
    if (melPhases.size() != bands)
        resizeZeroed (melPhases, bands);

    juce::FloatVectorOperations::clear (melSpectrum.getRawDataPointer(), bands);
    FFTProcessor::buildMelSpec (spectrum, melSpectrum.getRawDataPointer(), bands, sampleRate, &melPhases, true);
    refreshStats (melSpectrum, melStats);
}

void FFT_Frame::calculateMelChange (const FFT_Frame& previous)
{
    const auto bands = getNumMelBands();
    if (previous.getNumMelBands() != bands)
        return;

    if (melChange.size() != bands)
        resizeZeroed (melChange, bands);

    for (int b = 0; b < bands; ++b)
    {
        const auto value = melSpectrum.getUnchecked (b);
        melChange.set (b, value == -1.0f ? -1.0f : value - previous.melSpectrum.getUnchecked (b));
    }

    refreshStats (melChange, melChangeStats);
}

void FFT_Frame::calculateMFCC (const juce::dsp::FFT& transform, const juce::Array<float>& melValues,
                               juce::Array<float>& work, juce::Array<std::complex<float>>& complexWork)
{
    const auto size = transform.getSize();   // L
    const auto half = size / 2;              // K

    juce::FloatVectorOperations::clear (mfcc.getRawDataPointer(), mfcc.size());
    resizeDefault (complexWork, 2 * half);
    resizeZeroed (work, 4 * half);

    // The mel values followed by their mirror image: the transform of that symmetric
    // sequence, turned by half a sample, is twice the DCT-II of the values.
    for (int i = 0; i < half; ++i)
    {
        const auto value = i < melValues.size() ? melValues.getUnchecked (i) : 0.0f;
        work.set (i, value);
        work.set (2 * half - 1 - i, value);
    }

    transform.performRealOnlyForwardTransform (work.getRawDataPointer(), true);
    std::memcpy (reinterpret_cast<float*> (complexWork.getRawDataPointer()), work.getRawDataPointer(), sizeof (float) * (size_t) (2 * half) * 2);

    if (size > 7)
    {
        for (int i = 1; i < juce::jmin (size / 4, mfcc.size()); ++i)
        {
            const auto angle = -juce::MathConstants<float>::pi * (float) i / (float) (2 * half);
            mfcc.set (i, (std::polar (1.0f, angle) * complexWork.getUnchecked (i)).real());
        }
    }

    refreshStats (mfcc, mfccStats);

    const auto count = size / 4;
    mfccOutliers.clearQuick();
    mfccOutliers.insertMultiple (0, false, count);

    if (size >= 4 && mfccStats.deviation > 0.0f)
    {
        const auto mean = mfccStats.sum / (float) half;

        for (int i = 0; i < juce::jmin (count, mfcc.size()); ++i)
            mfccOutliers.set (i, std::abs ((mfcc.getUnchecked (i) - mean) / mfccStats.deviation) >= 1.0f);
    }
}

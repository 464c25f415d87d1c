/*
 * Fills and compares the analysis data of one stretch of audio. Time data and spectrum arrive
 * separately: the first feeds the onset search and the grain, the second the bins and the mel
 * bands. Later results build on earlier ones, so the caller keeps the order: bins before their
 * change against a previous frame, the mel spectrum before its change, and the grains of both
 * frames before a correlation or convolution. A new resolution goes through set_FFT_Res, which
 * zeroes time data and spectrum, so methods that may re-size do so before they store anything.
 */
#include "FFT_Frame.h"

#include "FFTProcessor.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace
{
    // Array::resize keeps the elements that still fit, so the whole array is cleared, not just the
    // part that was added.
    void resizeZeroed (juce::Array<float>& a, int n)
    {
        a.resize (n);
        juce::FloatVectorOperations::clear (a.getRawDataPointer(), n);
    }

    // For element types that FloatVectorOperations cannot clear. clearQuick keeps the allocated
    // storage, so refilling to the same length need not allocate.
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

// With resolution 512 and 128 bands the frame gets 1024 time values, 2048 grain values, 1024 grain
// bins, 256 magnitude changes and 64 coefficients per set. Negative arguments count as 0 and give
// empty arrays.
void FFT_Frame::set_FFT_Res (int resolution, int melBands)
{
    const auto n = juce::jmax (0, resolution);
    const auto m = juce::jmax (0, melBands);

    resizeDefault (spectrum, n);
    resizeDefault (bins, n);
    resizeZeroed (magnitudeChange, n / 2);
    resizeZeroed (timeData, 2 * n);
    resizeZeroed (onsetEnvelope, 2 * n);
    resizeZeroed (grainData, 4 * n);
    resizeDefault (grainSpectrum, 2 * n);
    resizeDefault (grainConjugate, 2 * n);
    resizeDefault (correlation, 2 * n);
    resizeZeroed (melSpectrum, m);
    resizeZeroed (melChange, m);
    resizeZeroed (melPhases, m);
    resizeZeroed (mfcc, m / 2);
    resizeZeroed (mfccB, m / 2);

    clear();
}

// Called directly, this leaves the grain, mel and bin arrays with their old values; the lowered
// grainBuilt is what tells that the grain no longer belongs to the time data.
void FFT_Frame::clear()
{
    juce::FloatVectorOperations::clear (timeData.getRawDataPointer(), timeData.size());
    std::fill (spectrum.begin(), spectrum.end(), std::complex<float>());
    grainBuilt = false;
    onsetSample = 0;
    mfccOutliers.clear();
    isEmpty = true;
}

void FFT_Frame::setTimeData (const juce::Array<float>& data)
{
    // An odd length never matches: 5 values give resolution 2 and room for 4, and the last one is
    // dropped. Re-sizing also returns the band count to defaultMelBands.
    if (2 * getResolution() != data.size())
        set_FFT_Res (data.size() / 2, defaultMelBands);

    // Has to follow the re-sizing, which ends in clear() and marks the frame empty again.
    isEmpty = false;
    std::copy (data.begin(), data.begin() + juce::jmin (data.size(), timeData.size()), timeData.begin());
}

void FFT_Frame::setSpectrum (const juce::Array<std::complex<float>>& values)
{
    jassert (values.size() <= getResolution());

    // Re-sizing zeroes the time data too, so time data stored before a shorter spectrum is lost.
    // Surplus values of a longer one are ignored by the copy below.
    if (values.size() < getResolution())
        set_FFT_Res (values.size(), defaultMelBands);

    isEmpty = false;
    std::copy (values.begin(), values.begin() + juce::jmin (values.size(), getResolution()), spectrum.begin());

    deriveBins();
    calculateConjugate();
}

void FFT_Frame::deriveBins() noexcept
{
    // A bin's change fields are left alone here; they stay those of the last calculateChangeFrom
    // until it runs again.
    for (int i = 0; i < getResolution() / 2; ++i)
    {
        const auto value = spectrum.getUnchecked (i);
        auto& bin = bins.getReference (i);
        bin.magnitude = std::abs (value);
        bin.phase = std::atan2 (value.imag(), value.real());
    }
}

void FFT_Frame::calculateConjugate()
{
    if (grainConjugate.size() != grainSpectrum.size())
        resizeDefault (grainConjugate, grainSpectrum.size());

    for (int i = 0; i < grainSpectrum.size(); ++i)
        grainConjugate.set (i, std::conj (grainSpectrum.getUnchecked (i)));
}

//==============================================================================
void FFT_Frame::calculateOnsetSample()
{
    const auto n = timeData.size();
    if (onsetEnvelope.size() < n)
        resizeZeroed (onsetEnvelope, n);

    double power = 0.0, previous = 0.0, best = 0.0;
    int bestIndex = 0;

    for (int j = 0; j < n; ++j)
    {
        const auto x = (double) timeData.getUnchecked (j);
        // A first sample of 0.8 gives a power of 0.64 / 64 = 0.01, so an RMS and a rise of 0.1; a
        // second one lifts the RMS to about 0.141, a rise of only 0.041. The onset therefore lands
        // where a level jump begins.
        power += (x * x - power) / 64.0;

        const auto rms = std::sqrt (power);
        const auto rise = rms - previous;
        onsetEnvelope.set (j, (float) rise);

        // The strict comparison keeps the earliest of equal rises, and index 0 for silence.
        if (rise > best)
        {
            best = rise;
            bestIndex = j;
        }

        previous = rms;
    }

    onsetSample = bestIndex;
}

void FFT_Frame::buildGrain (FFTProcessor& engine)
{
    const auto n = timeData.size();
    if (grainData.size() != 2 * n)
        resizeZeroed (grainData, 2 * n);

    std::copy (timeData.begin(), timeData.end(), grainData.begin());
    juce::FloatVectorOperations::clear (grainData.getRawDataPointer() + n, n);

    // The engine transforms its own size; a grain shorter than that is padded with zeros.
    const auto size = juce::jmax (1, engine.getFFTSize());
    std::vector<float> input ((size_t) size, 0.0f);
    // A grain longer than the engine's size is cut to it. With 2048 grain values and an engine
    // size of 512, the first 512 values are transformed and grain bins from 512 on become 0 below.
    juce::FloatVectorOperations::copy (input.data(), grainData.getRawDataPointer(), juce::jmin (size, grainData.size()));

    juce::Array<std::complex<float>> transformed;
    resizeDefault (transformed, size);
    engine.calculateFFT (input.data(), transformed, false);

    for (int i = 0; i < grainSpectrum.size(); ++i)
        grainSpectrum.set (i, i < size ? transformed.getUnchecked (i) : std::complex<float>());

    calculateConjugate();
    refreshTimeStats (grainData, grainStats);
    grainBuilt = true;
}

namespace
{
    // Runs over this frame's bins only: a longer result keeps its surplus entries, since it is
    // grown but not shortened.
    template <typename Product>
    void multiplyGrains (const juce::Array<std::complex<float>>& mine, const juce::Array<std::complex<float>>& theirs,
                         juce::Array<std::complex<float>>& result, Product product)
    {
        while (result.size() < mine.size())
            result.add ({});

        for (int i = 0; i < mine.size(); ++i)
            result.set (i, product (mine.getUnchecked (i), i < theirs.size() ? theirs.getUnchecked (i) : std::complex<float>()));
    }
}

// Conjugating one factor subtracts the phases: equal bins of 3+4i give (3-4i)(3+4i) = 25, real,
// where calculateConvolution gives -7+24i. The result stays a spectrum; no inverse transform is
// done here.
void FFT_Frame::calculateCrossCorrelation (const FFT_Frame& other)
{
    multiplyGrains (grainConjugate, other.grainSpectrum, correlation, std::multiplies<std::complex<float>>());
}

void FFT_Frame::calculateConvolution (const FFT_Frame& other)
{
    multiplyGrains (grainSpectrum, other.grainSpectrum, correlation, std::multiplies<std::complex<float>>());
}

void FFT_Frame::calculateMelXCorrelation (const FFT_Frame& other, juce::Array<std::complex<float>>& result) const
{
    while (result.size() < melChange.size())
        result.add ({});

    for (int i = 0; i < melChange.size(); ++i)
    {
        const auto theirs = i < other.melChange.size() ? other.melChange.getUnchecked (i) : 0.0f;
        result.set (i, { melChange.getUnchecked (i) * theirs, 0.0f });
    }
}

void FFT_Frame::copyFrom (const FFT_Frame& other)
{
    if (&other == this)
        return;

    // The bins and the correlation are not copied below, so only this re-sizing gives them lengths
    // that fit the new resolution.
    if (getResolution() != other.getResolution() || getNumMelBands() != other.getNumMelBands())
        set_FFT_Res (other.getResolution(), other.getNumMelBands());

    isEmpty = false;
    timeData = other.timeData;
    onsetEnvelope = other.onsetEnvelope;
    spectrum = other.spectrum;
    magnitudeChange = other.magnitudeChange;
    spectrumStats = other.spectrumStats;
    changeStats = other.changeStats;
    startFraction = other.startFraction;
    onsetSample = other.onsetSample;
    grainBuilt = other.grainBuilt;
    grainData = other.grainData;
    grainSpectrum = other.grainSpectrum;
    grainConjugate = other.grainConjugate;
    grainStats = other.grainStats;
    melSpectrum = other.melSpectrum;
    melChange = other.melChange;
    melStats = other.melStats;
    melChangeStats = other.melChangeStats;
    melPhases = other.melPhases;
    mfcc = other.mfcc;
    mfccStats = other.mfccStats;
    mfccB = other.mfccB;
    mfccBStats = other.mfccBStats;
    mfccOutliers = other.mfccOutliers;
    mfccBOutliers = other.mfccBOutliers;
}

void FFT_Frame::applyMedianFilter (int width)
{
    const auto n = getResolution();
    // The windows read from this copy; reading the spectrum itself would feed already filtered
    // bins into the medians of their neighbours.
    const auto original = spectrum;
    std::vector<std::complex<float>> window;
    window.reserve ((size_t) juce::jmax (1, width + 1));

    for (int i = 0; i < n; ++i)
    {
        // The window is cut at both ends of the spectrum. Width 3 takes bins i - 1 to i + 1, but
        // only bins 0 and 1 for i = 0; width 4 takes five bins.
        const auto first = juce::jmax (0, i - width / 2);
        const auto end = juce::jmin (n, i + width / 2 + 1);
        if (end - first < 2)
            continue;

        window.assign (original.begin() + first, original.begin() + end);
        std::sort (window.begin(), window.end(), [] (auto a, auto b) { return std::abs (a) < std::abs (b); });

        const auto count = window.size();
        // With an odd count both indices are the same (2 and 2 for five bins), so the middle value
        // comes back unchanged. With an even count the two middle values are averaged as complex
        // numbers, so differing phases partly cancel.
        spectrum.set (i, 0.5f * (window[(count - 1) / 2] + window[count / 2]));
    }

    deriveBins();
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

        // fmod keeps the sign of its argument, so a full turn is added first: from phase 3 to -3
        // the difference -6 becomes about 0.283.
        bin.phaseChange = std::fmod (bin.phase - before.phase + twoPi, twoPi);

        // A steady partial at bin i advances its phase by 2 pi i hop / N over the hop.
        const auto expected = std::fmod ((float) i / (float) n * twoPi * (float) hop, twoPi);
        // With N = 1000, hop 250 and bin 10 the advance is 2.5 turns, so expected is pi; a
        // measured change of pi / 2 then gives a deviation of 0.5.
        bin.phaseDeviation = (expected - bin.phaseChange) / juce::MathConstants<float>::pi;
    }

    return refreshStats (magnitudeChange, changeStats);
}

void FFT_Frame::calculateMelSpectrum (int bands, float sampleRate)
{
    // getNumMelBands() reads this array's size, so a new band count takes effect here. melChange
    // follows in calculateMelChange, while the coefficient arrays keep their length.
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
    // On a mismatch melChange and its statistics keep their earlier values.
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
    // refreshStats does not write the time fields, so this one is set separately.
    melChangeStats.timeEnergy = melStats.timeEnergy - previous.melStats.timeEnergy;
}

void FFT_Frame::calculateMFCC (const juce::dsp::FFT& transform, const juce::Array<float>& melValues,
                               juce::Array<float>& work, juce::Array<std::complex<float>>& complexWork, MfccSet set)
{
    const auto second = set == MfccSet::second;
    auto& target = second ? mfccB : mfcc;
    auto& targetStats = second ? mfccBStats : mfccStats;
    auto& outliers = second ? mfccBOutliers : mfccOutliers;

    const auto size = transform.getSize();   // L
    const auto half = size / 2;              // K

    juce::FloatVectorOperations::clear (target.getRawDataPointer(), target.size());
    resizeDefault (complexWork, 2 * half);
    // The real-only transform works in place and needs room for twice its size in floats: L real
    // inputs, then L interleaved complex outputs.
    resizeZeroed (work, 4 * half);

    // The mel values followed by their mirror image: the transform of that symmetric
    // sequence, turned by half a sample, is twice the DCT-II of the values.
    for (int i = 0; i < half; ++i)
    {
        // For L = 8 value 0 goes to places 0 and 7, value 3 to places 3 and 4. Missing mel values
        // count as 0, and those past L / 2 are not used.
        const auto value = i < melValues.size() ? melValues.getUnchecked (i) : 0.0f;
        work.set (i, value);
        work.set (2 * half - 1 - i, value);
    }

    transform.performRealOnlyForwardTransform (work.getRawDataPointer(), true);
    std::memcpy (reinterpret_cast<float*> (complexWork.getRawDataPointer()), work.getRawDataPointer(), sizeof (float) * (size_t) (2 * half) * 2);

    if (size > 7)
    {
        // Coefficient 0 stays at the 0 set above. For L = 8 and mel values 1, 0, 0, 0, bin 1 is
        // 1.707+0.707i; turned by -pi / 8 it becomes the real 1.848, which is 2 cos (pi / 8).
        for (int i = 1; i < juce::jmin (size / 4, target.size()); ++i)
        {
            const auto angle = -juce::MathConstants<float>::pi * (float) i / (float) (2 * half);
            target.set (i, (std::polar (1.0f, angle) * complexWork.getUnchecked (i)).real());
        }
    }

    refreshStats (target, targetStats);

    const auto count = size / 4;
    outliers.clearQuick();
    outliers.insertMultiple (0, false, count);

    // Equal coefficients have no deviation to divide by, so their flags all stay false.
    if (size >= 4 && targetStats.deviation > 0.0f)
    {
        const auto mean = targetStats.sum / (float) half;

        for (int i = 0; i < juce::jmin (count, target.size()); ++i)
            outliers.set (i, std::abs ((target.getUnchecked (i) - mean) / targetStats.deviation) >= 1.0f);
    }
}

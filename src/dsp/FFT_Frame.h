#pragma once

#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>

#include <complex>

class FFTProcessor;

/** What one bin of a frame's spectrum says about the audio. */
struct FFT_Bin
{
    float magnitude = 0.0f;
    float phase = 0.0f;            // -pi .. pi
    float magnitudeChange = 0.0f;  // against the previous frame
    float phaseChange = 0.0f;      // 0 .. 2 pi
    float phaseDeviation = 0.0f;   // departure from a steady partial's advance over the hop, in units of pi
};

/** Everything derived from one short stretch of audio: its time data, complex spectrum,
    per-bin magnitudes and phases with their change against the previous frame, a mel band
    spectrum with its change, cepstral coefficients and statistics of these arrays.

    A frame does no locking: its owner (the frame history) serialises access. */
class FFT_Frame
{
public:
    /** Statistics of one array. Indices are kept as floats. */
    struct FrameStats
    {
        float sum = 0.0f;
        float maximum = 0.0f;
        float minimum = 0.0f;
        float maximumIndex = -1.0f;
        float minimumIndex = -1.0f;
        float norm = 0.0f;
        float level = -100.0f;          // dB
        float positiveLevel = -100.0f;  // dB, over the positive values
        float energy = 0.0f;
        float variance = 0.0f;
        float deviation = 0.0f;
        float centre = -1.0f;
        float spread = -1.0f;
        float sumInSpread = 0.0f;
        float energyCentre = -1.0f;
        float energySpread = -1.0f;
        float energyInSpread = 0.0f;
        float flatness = -100.0f;       // dB
        float meanDeviation = 0.0f;
        float timeSum = 0.0f;           // refreshTimeStats only
        float timeEnergy = 0.0f;
        float timeDeviation = 0.0f;
    };

    /** Which of the two sets of cepstral coefficients a calculation fills. */
    enum class MfccSet
    {
        first,
        second
    };

    static constexpr int defaultMelBands = 128;

    explicit FFT_Frame (int resolution);

    /** Sizes the frame for resolution bins and melBands mel bands, then clears it. */
    void set_FFT_Res (int resolution, int melBands);

    /** Zero time data and spectrum, no grain, onset at 0, no MFCC outliers, marked empty. */
    void clear();

    /** Takes 2N time values (N samples, then N zeros); data of another length re-sizes the
        frame to half its length first. */
    void setTimeData (const juce::Array<float>& data);

    /** Takes a spectrum (at most getResolution() values; fewer re-size the frame), derives the
        bins' magnitudes and phases, and refreshes the grain's conjugate. */
    void setSpectrum (const juce::Array<std::complex<float>>& values);

    /** The conjugate of the grain spectrum, value by value. */
    void calculateConjugate();

    /** The per-sample rise of a smoothed RMS of the time data (a one-pole average of the power
        with coefficient 1/64) into onsetEnvelope, and the index of its largest rise into
        onsetSample (0 when it never rises). */
    void calculateOnsetSample();

    /** The grain: the time data followed by as many zeros, its spectrum (engine's transform, no
        window, as far as the grain holds values), the spectrum's conjugate and the grain's
        time statistics. Off the audio thread: it allocates a work area. */
    void buildGrain (FFTProcessor& engine);

    /** The grain spectra multiplied bin by bin into correlation: this frame's conjugate times
        the other's spectrum (cross-correlation), or the plain product (convolution). Bins the
        other frame lacks count as 0; correlation grows when shorter. */
    void calculateCrossCorrelation (const FFT_Frame& other);
    void calculateConvolution (const FFT_Frame& other);

    /** result[i] = (melChange[i] × other.melChange[i], 0) for every band of this frame
        (other's missing bands count as 0); result grows when shorter. */
    void calculateMelXCorrelation (const FFT_Frame& other, juce::Array<std::complex<float>>& result) const;

    /** Takes everything the other frame derived except its bins, length fraction and
        correlation; re-sizes this frame first when the resolutions differ. */
    void copyFrom (const FFT_Frame& other);

    /** Replaces each bin by the median by magnitude of the bins within width / 2 on either
        side (a window of fewer than two bins leaves the bin as it is), and re-derives the
        bins' magnitudes and phases. */
    void applyMedianFilter (int width);

    int getResolution() const noexcept      { return spectrum.size(); }
    int getNumMelBands() const noexcept     { return melSpectrum.size(); }

    //==========================================================================
    /** Fills stats from values (see FrameStats); returns the new flatness. */
    static float refreshStats (const juce::Array<float>& values, FrameStats& stats);

    /** Fills the time fields of stats: the sum, the energy (sum of squares) and the standard
        deviation of values; all 0 for no values. */
    static void refreshTimeStats (const juce::Array<float>& values, FrameStats& stats);

    /** Fills the spectrum fields of stats from the magnitudes of values: sum, maximum and its
        index, norm, energy, variance and deviation over this frame's N / 2 bins, and the
        quartile points of the running magnitude sum (centre and spread). */
    void refreshSpectrumStats (const juce::Array<std::complex<float>>& values, FrameStats& stats) const;

    /** Per-bin magnitude and phase change against previous (hop samples earlier), and their
        statistics. Returns the flatness of the change. */
    float calculateChangeFrom (const FFT_Frame& previous, int hop);

    /** The mel band spectrum (log scale) and band phases of this frame's spectrum, with their
        statistics. */
    void calculateMelSpectrum (int bands, float sampleRate);

    /** Per-band change against previous (-1 kept for empty bands); only when both frames have
        the same band count. */
    void calculateMelChange (const FFT_Frame& previous);

    /** Cepstral coefficients of melValues: twice the DCT-II, through the transform of their
        symmetric extension (transform of size L, coefficients 1 .. L / 4 - 1), with their
        statistics and outliers, into the first set (mfcc) or the second (mfccB). */
    void calculateMFCC (const juce::dsp::FFT& transform, const juce::Array<float>& melValues,
                        juce::Array<float>& work, juce::Array<std::complex<float>>& complexWork,
                        MfccSet set = MfccSet::first);

    //==========================================================================
    juce::Array<float> timeData;                   // 2N: N samples, then N zeros
    juce::Array<float> onsetEnvelope;              // 2N: rise of the smoothed RMS per sample
    float startFraction = 0.0f;                    // where in the measure the frame starts
    float lengthFraction = 0.0f;                   // its length as a part of the measure
    bool isEmpty = true;
    juce::Array<std::complex<float>> spectrum;     // N
    juce::Array<float> magnitudeChange;            // N / 2
    FrameStats spectrumStats, changeStats;
    bool grainBuilt = false;
    juce::Array<float> grainData;                  // 4N: the time data, then zeros
    juce::Array<std::complex<float>> grainSpectrum;    // 2N
    juce::Array<std::complex<float>> grainConjugate;   // 2N
    FrameStats grainStats;
    juce::Array<std::complex<float>> correlation;      // 2N
    juce::Array<float> melSpectrum;                // M, -1 for empty bands
    juce::Array<float> melChange;                  // M
    FrameStats melStats, melChangeStats;
    juce::Array<float> melPhases;                  // M
    juce::Array<float> mfcc;                       // M / 2
    FrameStats mfccStats;
    juce::Array<bool> mfccOutliers;
    juce::Array<float> mfccB;                      // M / 2, the second set
    FrameStats mfccBStats;
    juce::Array<bool> mfccBOutliers;
    juce::Array<FFT_Bin> bins;                     // N; the first N / 2 are filled
    int onsetSample = 0;                           // index of the strongest onset in timeData

private:
    void deriveBins() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FFT_Frame)
};

#pragma once

#include "GlidingBiquadCascade.h"
#include "SeqLockedArray.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>

/** The IIR filter every equaliser and filter effect is made of: a cascade of 1, 2, 4 or 8
    identical second-order stages per channel, of one of eight shapes, in double precision.

    Every coefficient glides linearly (10 ms at the rate given to reset()) to a new design, so
    a band can be swept without zipper noise; the first design glides in from silence. Beside
    the filtering cascade the band keeps an all-pass cascade at the same frequency and Q.

    Threads: designs (rebuildFilterCascades(), setDesign()) may run on any thread and hold
    bandLock; they only publish new targets, which the audio thread takes up at the start of
    its next process() or process_phaseOnly() call. The block calls take no lock. The fields
    owners write from other threads (shape, order, switches) are atomics. */
class FilterBand
{
public:
    /** The shape, as stored in scenes. peakAlt designs the same filter as peak. */
    enum FilterType : int
    {
        lowPass = 1,
        highPass,
        bandPass,
        notch,
        lowShelf,
        highShelf,
        peak,
        peakAlt
    };

    static constexpr int maxStages = GlidingBiquadCascade::maxStages;
    static constexpr int defaultOrder = 1;
    static constexpr int defaultFilterType = peakAlt;

    using Coefficients = GlidingBiquadCascade::Coefficients;

    /** Orders a band offers: 1, 2, 4 or 8 stages (12 to 96 dB per octave). */
    static bool isValidOrder (int order) noexcept;

    /** order when valid, else the default; for values read from scenes and presets, which
        must never index past the stage arrays. */
    static int validOrder (int order) noexcept;

    static bool isValidFilterType (int type) noexcept   { return type >= lowPass && type <= peakAlt; }
    static int validFilterType (int type) noexcept      { return isValidFilterType (type) ? type : defaultFilterType; }

    /** One stage of a shape (an invalid shape designs the default one), normalised by a0, made
        by JUCE's makers in the precision T and widened to double. gainPerStage is the linear
        factor of the shelves and peaks. */
    template <typename T>
    static Coefficients designStage (int filterType, double sampleRate, T frequency, T q, T gainPerStage) noexcept;

    template <typename T>
    static Coefficients designAllPass (double sampleRate, T frequency, T q) noexcept;

    /** designStage into filter and designAllPass into allPass, at the same frequency and Q. A
        low-pass's design holds its all-pass's values (JUCE's makers work both out in the same
        operations), so the all-pass is read from it rather than designed again: a design per
        control block in every voice's filter needs one tangent rather than two. */
    template <typename T>
    static void designStageAndAllPass (int filterType, double sampleRate, T frequency, T q, T gainPerStage,
                                       Coefficients& filter, Coefficients& allPass) noexcept;

    FilterBand();

    /** Sets the glide length to 10 ms of sampleRate; a glide in progress restarts from where it
        stands. Filter states are kept. */
    void reset (float sampleRate);

    /** Designs the band's shape (gain is the linear factor of the whole band; each stage gets
        its order-th root) and the all-pass set, at frequency limited to 20 … 20000 Hz, and
        hands both to the glides. Switches the band on (enabled and set). A rate of 0 changes
        nothing; a frequency or Q of 0 only sets the switches and the smoothers. */
    void rebuildFilterCascades (float sampleRate, float frequency, float q, float gain);

    /** For owners that design their coefficients themselves: hands one stage's filter and
        all-pass set to the glides of every stage (under bandLock). Sets that are not finite
        are refused and the previous design stays. */
    void setDesign (const Coefficients& filter, const Coefficients& allPass);

    /** setDesign for the audio thread, with the design made under bandLock (so that no design
        from another thread slips in between): design (filter, allPass) fills both sets and
        returns whether it made any. When bandLock is busy nothing happens and false comes back,
        so that the caller can design again later. Audio thread. */
    template <typename Designer>
    bool tryDesign (Designer&& design) noexcept
    {
        const juce::ScopedTryLock sl (bandLock);

        if (! sl.isLocked())
            return false;

        Coefficients filter, allPass;

        if (design (filter, allPass))
            publish (filter, allPass);

        return true;
    }

    /** The audio thread's own design, taken at once rather than glided to: for a band that
        holds silence and starts anew. Published too when bandLock is free, so that graphs
        show it. Sets that are not finite are refused. Audio thread. */
    void jumpToDesign (const Coefficients& filter, const Coefficients& allPass) noexcept;

    /** Filters the block in place through the active stages, when enabled and set. Channel 0
        when use_L, channel 1 when use_R; further channels pass unfiltered. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** Runs the block through the active all-pass stages, whatever enabled and set are. */
    void process_phaseOnly (juce::AudioBuffer<float>& buffer) noexcept;

    /** True while any of the three smoothers is still ramping. */
    bool paramHasChanged() const noexcept
    {
        return freqSmoother.isSmoothing() || gainSmoother.isSmoothing() || qSmoother.isSmoothing();
    }

    /** The range the owner's Q parameter should span for the present shape and order:
        0.1 … 12 / order for low- and high-pass (stages multiply their resonance), else 0.1 … 12. */
    juce::Range<float> getMaxQRange() const noexcept;

    /** The band's magnitude at a frequency, from its latest design over the active stages
        (0 before the first design). Takes bandLock only to copy the design. */
    double getMagnitudeForFrequency (double frequency, double sampleRate) const;

    /** The same at n frequencies given as cos w and cos 2w (w = 2 pi frequency / sampleRate),
        written to magnitudes: for a response drawn anew on every frame, where a complex
        exponential, two moduli and a power per point cost far more than the cosine series of
        a stage's squared magnitude. Takes bandLock only to copy the design. */
    void getMagnitudes (const double* cosW, const double* cos2W, double* magnitudes, int n) const;

    /** The latest design of one stage (all stages glide to it). */
    Coefficients getDesignedCoefficients() const;

    juce::CriticalSection bandLock;

    std::atomic<int> filterType { defaultFilterType };
    std::atomic<int> order { defaultOrder };
    std::atomic<bool> enabled { false };
    std::atomic<bool> set { false };   // the band is in use (shown and counted by its owner)
    std::atomic<bool> use_L { true };
    std::atomic<bool> use_R { true };

    juce::SmoothedValue<float> freqSmoother;   // Hz
    juce::SmoothedValue<float> gainSmoother;   // linear factor of the whole band
    juce::SmoothedValue<float> qSmoother;

    std::atomic<bool> responseDirty { true };  // a design happened since the owner's last response
    juce::Array<double> response;              // the owner's curve, one value per graph point
    juce::Path responsePath;                   // the owner's cached path of response
    juce::Colour colour { (juce::uint8) 255, (juce::uint8) 165, (juce::uint8) 0 };

private:
    static constexpr int preparedChannels = 2;

    // The cascades take this many frames a call at most. A block up to this length runs as
    // one piece, as the glides' runs and tails expect.
    static constexpr int maxPieceFrames = GlidingBiquadCascade::maxFloatFrames;

    GlidingBiquadCascade stageFilters, allPassFilters;

    // Designs reach the audio thread through these: the targets of both cascades, and a
    // request to retime the glides.
    SeqLockedArray<10> publishedDesign;
    std::atomic<int> requestedGlideLength { 0 };
    std::atomic<uint32_t> glideRetimeRequests { 0 };

    uint32_t adoptedDesign = 0;         // audio thread
    Coefficients allPassTargets {};     // audio thread: the all-pass's design, while pending
    bool allPassTargetsPending = false;
    uint32_t adoptedRetimeRequests = 0; // audio thread

    Coefficients designedFilter {}, designedAllPass {};   // under bandLock

    void publish (const Coefficients& filter, const Coefficients& allPass);
    void adoptPublishedChanges() noexcept;
    void runCascade (GlidingBiquadCascade& cascade, juce::AudioBuffer<float>& buffer) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterBand)
};

/** The shape number used by owners and scenes. */
using FilterType = FilterBand::FilterType;

#pragma once

#include "FFTProcessor.h"
#include "FilterBand.h"

#include "framework/AsyncTrigger.h"
#include "framework/MidiParam.h"
#include "framework/MySharedData.h"
#include "framework/ViewFeed.h"

#include <atomic>

class InternalPlugin;

/** One FilterBand swept by three parameters, "Freq", "Res" and "Gain": the design that the
    auto filter effect (AutoFilterProcessor) and each synthesizer voice's filter share, and
    what a FilterGraph shows of either (shape, slope, response, the spectrum of the output).

    The owner builds the three parameters (createParameter), hands them over
    (attachParameters) and runs the band on its audio (prepareBand, processBand); it
    supplies the spectrum analyser its output feeds and the change messages graphs follow.

    Threads: designs are published to the band under its lock from whatever thread asks for
    one; the audio thread only tries the lock and, when it is busy, designs again next block.
    The smoothed values a design starts from are written by the audio thread and read through
    atomics elsewhere. Response curves are made on the message thread. */
class SweptFilter
{
public:
    enum class Control { frequency, resonance, gain };

    virtual ~SweptFilter();

    /** A new "Freq" (20 to 20000 Hz on the mel range, 8000.1 Hz), "Res" (0.01 to 10, 1) or
        "Gain" (-24 to +24 dB, 0 dB) parameter, with its default position. */
    static std::unique_ptr<MidiParam> createParameter (Control);

    //==========================================================================
    /** Shape 1 to 8 (anything else is refused), then rebuildFilter(). */
    void setFilterType (int type);
    /** 1, 2, 4 or 8 stages (anything else is refused), then rebuildFilter(). */
    void setFilterOrder (int order);

    /** "Res" spans 0.1 to 12 / order for low- and high-pass and the shelves, else 0.1 to 12 (a
        value outside is pulled in); "Gain" is switched on for the shelves and peaks; then
        moveFilter(). Nothing happens without a shared working rate. A "Res" whose range a
        host has fixed (shared with the synthesizer's "Filter Res") keeps its range and value:
        the design holds Q within the shape's span instead. */
    void rebuildFilter();

    /** Designs the band from its smoothed frequency, Q and gain. */
    void moveFilter();

    /** Retargets the band's three smoothers from the parameters. Audio thread. */
    void updateFilterParams() noexcept;

    /** For a band that holds silence: its smoothers and its design jump to the parameters'
        base values (without the modulation another voice left in them), so that what it
        filters next starts as in a filter prepared now, without gliding from the values it
        last ran with. Audio thread. */
    void startAtParameters() noexcept;

    /** Recomputes the band's response (negated dB, one value per point along the mel range)
        when a design happened since the last one. Message thread. */
    void refreshResponseCurve (int points);

    /** The band's response as a path, one point per value; rebuilt after each refresh. */
    juce::Path& getFreqResponse();

    FilterBand& getFilterBand() noexcept            { return filterBand; }
    MidiParam* getFrequencyParam() const noexcept   { return freqParam; }
    MidiParam* getResonanceParam() const noexcept   { return resParam; }
    MidiParam* getGainParam() const noexcept        { return bandGainParam; }

    /** Whether the output feeds the spectrum analyser (on unless switched off). A filter
        nobody looks at (a sampler voice that is not the one shown) saves the analyser's
        work. Any thread. */
    void setAnalysing (bool shouldAnalyse) noexcept  { analysing.store (shouldAnalyse, std::memory_order_relaxed); }
    bool isAnalysing() const noexcept               { return analysing.load (std::memory_order_relaxed); }

    //==========================================================================
    // What the owner gives a graph.

    /** The analyser fed with the filter's output while a graph shows it: a graph attaches to
        the feed, and the analyser exists only while one does. */
    virtual ViewFeed<FFTProcessor>& getAnalyserFeed() noexcept = 0;

    /** Sends a change message after every new shape, slope, scene and response. */
    virtual juce::ChangeBroadcaster& getChangeBroadcaster() noexcept = 0;

    /** Whether the filter is switched on; a graph shows a filter that is off greyed. */
    virtual bool isSwitchedOn() const noexcept = 0;

    /** The processor whose "Enabled" switch greys the whole graph, or null for a filter that
        is part of another processor's sound. */
    virtual InternalPlugin* getSwitchingProcessor() noexcept   { return nullptr; }

protected:
    SweptFilter();

    /** The parameters the band follows; they must outlive it. */
    void attachParameters (MidiParam& frequency, MidiParam& resonance, MidiParam& gain) noexcept;

    /** Before the first prepareBand: the smoothers stand at the parameters' values, so a new
        filter is designed from them rather than sweeping up from nothing. */
    void startFromParameters() noexcept;

    /** The smoothers take sampleRate's ramp and jump to the parameters; the band is designed
        at once. */
    void prepareBand (double sampleRate);

    /** The control work for the next numFrames frames: the smoothers head for the parameters
        and step over those frames, and the band is designed again while they move. Run once
        per control block (see ControlGrid), so that the designs do not depend on how the
        stream is cut into calls. Audio thread. */
    void steerBand (int numFrames) noexcept;

    /** Filters the block in place with the band as the last steering left it. Audio thread. */
    void filterBlock (juce::AudioBuffer<float>&) noexcept;

    /** Shape ("filterType") and slope ("order") from a scene; values out of range fall back to
        a low-pass of one stage, "Res" gets its widest range back and the band is designed. */
    void loadShape (const juce::ValueTree&);
    void saveShape (juce::ValueTree&) const;

private:
    void designFromSmoothed();
    bool designCoefficients (FilterBand::Coefficients& filter, FilterBand::Coefficients& allPass) const noexcept;
    void retarget (float frequency, float q, float gainDb) noexcept;
    void publishSmoothedValues() noexcept;
    float sharedRate() const noexcept;

    juce::SharedResourcePointer<MySharedData> shared;
    FilterBand filterBand;
    std::atomic<bool> analysing { true };

    MidiParam* freqParam = nullptr;
    MidiParam* resParam = nullptr;
    MidiParam* bandGainParam = nullptr;

    // The smoothers' present values, for designs asked for off the audio thread. Each is
    // written on its own, without ordering (a plain store rather than a locked exchange, in
    // every voice's control span); a design reads whatever values are there.
    std::atomic<float> smoothedFreq { 0.0f }, smoothedQ { 0.0f }, smoothedGain { 1.0f };

    // A design the band still needs: the smoothers moved, or the last attempt found bandLock
    // busy. Audio thread only.
    bool designPending = false;

    // The highest Q the shape and order allow (see rebuildFilter); the audio thread reads it.
    std::atomic<float> highestQ { 12.0f };

    // The last gain retarget() converted from dB and its factor (0 dB is a factor of 1).
    float lastGainDb = 0.0f, lastGain = 1.0f;

    AsyncTrigger responseChanged { [this] { filterBand.responsePath.clear(); getChangeBroadcaster().sendChangeMessage(); } };

    JUCE_DECLARE_NON_COPYABLE (SweptFilter)
};

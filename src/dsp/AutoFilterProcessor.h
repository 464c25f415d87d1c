#pragma once

#include "FFTProcessor.h"
#include "FilterBand.h"
#include "SimpleLimiter.h"

#include "framework/AsyncTrigger.h"

#include <atomic>

class FilterGraph;

/** The swept resonant filter (internal effect type 2, "AutoFilter"), and the filter other
    processors embed: the synthesizer and each of its voices, the bit crusher, the delays, the
    reverb and the glitch machine.

    One FilterBand whose frequency, resonance and gain come from "Freq", "Res" and "Gain"; an
    LFO in modulator slot 0 (which cannot be retyped) to sweep "Freq" through the modulation
    engine; a spectrum analyser fed with the output for the filter's graph; and a limiter that
    runs only while this processor is the master.

    Parameter order (embedders address parameters by index): 0 "intPlugEnabled" and 1 "Mix"
    (copies sharing the framework's values), 2 "Freq", 3 "Res", 4 "Gain", 5 "LFO Freq",
    6 "LFO Amp", 7 "LFO Warp", 8 "LFO Phase" (5 to 8 share the LFO's own parameters).

    Threads: designs are published to the band under its lock from whatever thread asks for
    one; the audio thread only tries the lock and, when it is busy, designs again next block.
    The smoothed values a design starts from are written by the audio thread and read through
    atomics elsewhere. */
class AutoFilterProcessor : public InternalPlugin
{
public:
    enum ParameterIndex
    {
        enabledIndex = 0,
        mixIndex,
        freqIndex,
        resIndex,
        gainIndex,
        lfoFreqIndex,
        lfoAmpIndex,
        lfoWarpIndex,
        lfoPhaseIndex
    };

    AutoFilterProcessor();

    /** A filter whose output feeds sharedAnalyser, which its owner keeps alive longer than
        the filter and prepares with it, instead of an analyser of its own: the sampler voices'
        filters, of which only the one shown feeds it (see setAnalysing). */
    explicit AutoFilterProcessor (FFTProcessor& sharedAnalyser);
    ~AutoFilterProcessor() override;

    const juce::String getName() const override { return "AutoFilter"; }

    void setPlayHead (juce::AudioPlayHead*) override;
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    juce::Component* createNativeUI() override;
    void loadScene (juce::ValueTree) override;
    void saveScene (juce::ValueTree) override;

    //==========================================================================
    /** Shape 1 to 8 (anything else is refused), then rebuildFilter(). */
    void setFilterType (int type);
    /** 1, 2, 4 or 8 stages (anything else is refused), then rebuildFilter(). */
    void setFilterOrder (int order);

    /** "Res" spans 0.1 to 12 / order for low- and high-pass and the shelves, else 0.1 to 12 (a
        value outside is pulled in); "Gain" is switched on for the shelves and peaks; then
        moveFilter(). Nothing happens without a shared working rate. */
    void rebuildFilter();

    /** Designs the band from its smoothed frequency, Q and gain. */
    void moveFilter();

    /** Retargets the band's three smoothers from the parameters. Audio thread. */
    void updateFilterParams() noexcept;

    /** Recomputes the band's response (negated dB, one value per point along the mel range)
        when a design happened since the last one. Message thread. */
    void refreshResponseCurve (int points);

    /** The band's response as a path, one point per value; rebuilt after each refresh. */
    juce::Path& getFreqResponse();

    /** The LFO in modulator slot 0, or null. */
    AutoMod::Ptr getLFOAutomator() const;

    /** A new graph of this filter, for editors of processors that embed it; the caller owns
        it. */
    FilterGraph* createFilterGraph();

    FilterBand& getFilterBand() noexcept            { return filterBand; }
    FFTProcessor& getSpectrumAnalyser() noexcept    { return *spectrumAnalyser; }

    /** Whether the output feeds the spectrum analyser (on unless switched off). A filter
        nobody looks at (a sampler voice that is not the one shown) saves the analyser's
        work. Any thread. */
    void setAnalysing (bool shouldAnalyse) noexcept  { analysing.store (shouldAnalyse, std::memory_order_relaxed); }
    bool isAnalysing() const noexcept               { return analysing.load (std::memory_order_relaxed); }
    SimpleLimiter& getOutputLimiter() noexcept      { return outputLimiter; }

private:
    void setUp();
    void designFromSmoothed();
    void publishSmoothedValues() noexcept;
    float sharedRate() const noexcept;

    SimpleLimiter outputLimiter;
    FilterBand filterBand;
    std::unique_ptr<FFTProcessor> ownAnalyser;   // null when the analyser is shared
    FFTProcessor* spectrumAnalyser;
    std::atomic<bool> analysing { true };

    MidiParam* freqParam = nullptr;
    MidiParam* resParam = nullptr;
    MidiParam* gainParam = nullptr;

    // The smoothers' present values, for designs asked for off the audio thread.
    std::atomic<float> smoothedFreq { 0.0f }, smoothedQ { 0.0f }, smoothedGain { 1.0f };
    std::atomic<bool> designPending { false };

    AsyncTrigger responseChanged { [this] { filterBand.responsePath.clear(); sendChangeMessage(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoFilterProcessor)
};

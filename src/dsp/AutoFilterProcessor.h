#pragma once

#include "FFTProcessor.h"
#include "SimpleLimiter.h"
#include "SweptFilter.h"

#include <atomic>

class FilterGraph;

/** The swept resonant filter (internal effect type 2, "AutoFilter"), and the filter other
    processors embed: the bit crusher, the delays, the reverb and the glitch machine.

    One band swept by "Freq", "Res" and "Gain" (SweptFilter, whose design the synthesizer's
    light voice filters share); an LFO in modulator slot 0 (which cannot be retyped) to sweep
    "Freq" through the modulation engine; a spectrum analyser fed with the output for the
    filter's graph; and a limiter that runs only while this processor is the master.

    Parameter order (embedders address parameters by index): 0 "intPlugEnabled" and 1 "Mix"
    (copies sharing the framework's values), 2 "Freq", 3 "Res", 4 "Gain", 5 "LFO Freq",
    6 "LFO Amp", 7 "LFO Warp", 8 "LFO Phase" (5 to 8 share the LFO's own parameters).

    Threads: as SweptFilter's designs. */
class AutoFilterProcessor : public InternalPlugin,
                            public SweptFilter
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

    ~AutoFilterProcessor() override;

    const juce::String getName() const override { return "AutoFilter"; }

    void setPlayHead (juce::AudioPlayHead*) override;
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    juce::Component* createNativeUI() override;
    void loadScene (juce::ValueTree) override;
    void saveScene (juce::ValueTree) override;

    //==========================================================================
    /** The LFO in modulator slot 0, or null. */
    AutoMod::Ptr getLFOAutomator() const;

    /** A new graph of this filter, for editors of processors that embed it; the caller owns
        it. */
    FilterGraph* createFilterGraph();

    SimpleLimiter& getOutputLimiter() noexcept      { return outputLimiter; }

    ViewFeed<FFTProcessor>& getAnalyserFeed() noexcept override      { return analyserFeed; }
    juce::ChangeBroadcaster& getChangeBroadcaster() noexcept override { return *this; }
    bool isSwitchedOn() const noexcept override;
    InternalPlugin* getSwitchingProcessor() noexcept override         { return this; }

private:
    SimpleLimiter outputLimiter;
    // The analyser exists while the filter's graph shows it.
    ViewFeed<FFTProcessor> analyserFeed { [this] { return FFTProcessor::createEmbedded (getSampleRate(), getBlockSize(), getPlayHead()); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoFilterProcessor)
};

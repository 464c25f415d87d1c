#pragma once

#include "FFTProcessor.h"
#include "FilterBand.h"
#include "SimpleLimiter.h"
#include "TransparentBandTracker.h"

#include "framework/AsyncTrigger.h"
#include "framework/ControlBlockRamp.h"

#include <array>
#include <atomic>

/** "Ombrel EQ", the ten-band parametric equaliser (internal effect type 6), and the detector
    equaliser every compressor embeds.

    Each band is a FilterBand whose frequency, gain and Q are parameters; its shape, slope and
    switches ("set": in use, "enabled": filtering, "use_L", "use_R") live in the band and are
    stored as scene keys. Bands 1 to 4 are in use in a new equaliser. A band at exactly 0 dB
    (a peak or shelf) passes everything unchanged and, once settled, is left out of the block
    (TransparentBandTracker). A post gain (ramped across each block) and the output limiter
    (on at -6 dB unless a scene says otherwise) follow the bands. Three analysers watch the
    signal before and after the bands and the change the bands make; the magnitude responses
    of the bands and of the whole equaliser are computed here for the response graph, and the
    band being edited (focusedBand) is kept here for every view. The framework's mix adds the
    plain dry signal.

    Parameter order (embedders address parameters by index): 0 "Mix" (a copy of the
    framework's), 1 "Post Gain" (dB), then per band k = 0 … 9 "Freq k+1" (Hz, mel range),
    "Gain k+1" (dB) and "Q k+1".

    Threads: the audio thread runs the block, owns each band's smoothers and designs while they
    move, taking a band's lock only by trying (a busy lock moves the design to the next block).
    Other threads design through moveFilter() and rebuildFilter() under the band's lock, from
    the smoothed values the audio thread publishes; the message thread computes the responses
    under the same lock and owns the response arrays and paths. A band's switches, shape and
    slope are atomics that views and scene loads write; the block takes them up as it starts,
    and a band coming into use takes its design at once. */
class OmbrelEQAP : public InternalPlugin
{
public:
    static constexpr int numBands = 10;

    enum ParameterIndex
    {
        mixIndex = 0,
        postGainIndex,
        firstBandIndex
    };

    static constexpr int freqIndex (int band) noexcept    { return firstBandIndex + 3 * band; }
    static constexpr int gainIndex (int band) noexcept    { return freqIndex (band) + 1; }
    static constexpr int qIndex (int band) noexcept       { return freqIndex (band) + 2; }

    OmbrelEQAP();

    const juce::String getName() const override { return "Ombrel EQ"; }

    void setPlayHead (juce::AudioPlayHead*) override;
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    juce::Component* createNativeUI() override;

    /** The band keys ("enabled", "set", "filterType", "order", "use_L", "use_R", each followed
        by the band index) and the limiter's. Missing keys leave a band unset and disabled; a
        shape or slope the band cannot take gives the default peak of one stage. */
    void loadScene (juce::ValueTree) override;
    void saveScene (juce::ValueTree) override;

    //==========================================================================
    /** Retargets the band's smoothers from its parameters (50 ms ramps). Audio thread. */
    void updateFilterParams (int band) noexcept;

    /** Designs the band from its smoothed values when it is set and enabled, and switches its
        gain parameter on for shelves and peaks. Not for the audio thread. */
    void moveFilter (int band);

    /** After the slope changed: fits the band's Q range to its shape and slope (0.1 to 12, or
        12 / stages for low- and high-pass), pulling Q inside, and sets the gain parameter's
        switch; then moveFilter(). Message thread. */
    void rebuildFilter (int band);

    /** Recomputes, at `points` frequencies along the mel range (the last at 20 kHz), the
        response of each band in use whose design changed, and the total of the bands that
        filter both channels; then, from the message loop, drops the cached paths and sends a
        change message. Message thread. */
    void refreshResponseCurves (int points);

    /** Moves on whenever refreshResponseCurves recomputes a curve, whoever asked for it, so
        each view can tell whether the curves it drew are still the current ones. Message thread. */
    int getResponseVersion() const noexcept { return responseVersion; }

    /** The response in (point index, dB) coordinates: band -1 for the total, 0 … 9 for one
        band. Built from the last refreshResponseCurves(). Message thread. */
    juce::Path getFreqResponse (int band);

    /** Makes band the one being edited (-1 for none). A band not in use comes into use at
        800 Hz. Sends a change message. Message thread. */
    void focusBand (int band);

    /** Puts a band into use (set and enabled), designed at once at its parameters' present
        values, as a view that has just placed it needs. Message thread. */
    void bringIntoUse (int band);
    int getFocusedBand() const noexcept { return focusedBand.load(); }

    FilterBand& getBand (int band) noexcept                         { return *bands.getUnchecked (band); }
    SimpleLimiter& getLimiter() noexcept                            { return limiter; }
    const juce::Array<double>& getResponseFrequencies() const noexcept { return frequencies; }
    const juce::Array<double>& getTotalResponse() const noexcept    { return totalResponse; }

    FFTProcessor& getInputAnalyser() noexcept                       { return inputAnalyser; }
    FFTProcessor& getOutputAnalyser() noexcept                      { return outputAnalyser; }
    FFTProcessor& getDifferenceAnalyser() noexcept                  { return differenceAnalyser; }

private:
    struct SmoothedValues
    {
        std::atomic<float> frequency { 800.0f }, gain { 1.0f }, q { 1.0f };
    };

    MidiParam& param (int index) const noexcept { return *getControlParameter (index); }
    void publishSmoothedValues (int band) noexcept;
    void publishParameterValues (int band) noexcept;
    void designFromSmoothed (int band);
    void fitQRange (int band);
    void applyPostGain (juce::AudioBuffer<float>&) noexcept;
    void processBand (int band, juce::AudioBuffer<float>&) noexcept;
    void restoreQValues (const juce::ValueTree&);
    void dropResponsePaths();

    SimpleLimiter limiter;
    FFTProcessor inputAnalyser, outputAnalyser, differenceAnalyser;
    juce::OwnedArray<FilterBand> bands;

    // What designs start from, written by the audio thread (and before a band comes into use).
    std::array<SmoothedValues, numBands> smoothed;

    // Audio thread.
    juce::AudioBuffer<float> inputCopy, bandCheck;
    ControlBlockRamp postGainRamp;
    std::array<bool, numBands> running {};
    std::array<bool, numBands> designPending {};
    std::array<int, numBands> runningShape {};   // shape and slope the band last ran with
    std::array<TransparentBandTracker, numBands> transparency;

    // Message thread.
    juce::Array<double> frequencies, totalResponse;
    // cos w and cos 2w at the frequencies, for the rate they were computed at.
    juce::Array<double> cosW, cos2W;
    double cosRate = 0.0;
    int responseVersion = 0;
    juce::Path totalResponsePath;

    std::atomic<int> focusedBand { -1 };

    AsyncTrigger responsesChanged { [this] { dropResponsePaths(); sendChangeMessage(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OmbrelEQAP)
};

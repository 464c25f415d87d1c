#pragma once

#include "CompressorDetector.h"
#include "CompressorGraphFeeds.h"
#include "CompressorLevelHistory.h"
#include "StereoDelayLine.h"

#include "dsp/OmbrelEQAP.h"
#include "effects/EmbeddingEffect.h"

#include <atomic>

class DynamicsCurveGraph;

/** The compressor (internal effect type 40, "Compressor"), which the multiband compressor, the
    overdrive, the saturation and space effects and the synthesizer also embed whole.

    A detector listens to the main pair or, with "Sidechain" and a side-chain pair in the block
    (channels 2 and 3), to that; left/right (linked by "Stereo Link") or mid/side. The detector
    signal runs through an embedded "Ombrel EQ" and then through the detector and gain computer
    (CompressorDetector, with the CompressorCurve of the mode,
    "Threshold", "Ratio" and "Knee"). The audio, delayed by "Lookahead" (reported to the host
    as latency), takes the gains, then the make-up (manual "PostGain" or automatic). Level
    histories and detector feeds go to the views through lock-free queues.

    Parameter order (embedders and editors address parameters by index): 0 "Enabled" and
    1 "Mix" (copies of the framework's), 2 "PreGain" ("Pre"), 3 "Threshold", 4 "Ratio",
    5 "Attack", 6 "Release", 7 "Knee", 8 "Lookahead", 9 "PostGain" ("Post"), 10 "AutoMakeup",
    11 "Sidechain", 12 "Mid Side Mode", 13 "Stereo Link", 14 "AutoRelease", 15 "Use Peak",
    16 "Soft Clip", 17 "Saturation", 18 "TanH Saturation" (12 and 16 to 18 are kept for the
    editors and change nothing in the audio), 19 "Enable EQ" (the detector equaliser's switch).

    Scene keys: "compressorMode", "midCompBy", "sideCompBy", "useMidSideMode", the detector
    equaliser's band and limiter keys beside them, and a child "detectorEQ" holding its
    parameters.

    Threads: the audio thread runs the block and owns the detector, the delay and the feeds.
    The mode and routing fields are atomics the editor writes on the message thread and the
    block reads once. parameterValueChanged() runs on the thread that changed the parameter
    and only reports the latency. */
class CompressorProcessor : public EmbeddingEffect
{
public:
    enum ParameterIndex
    {
        enabledIndex = 0,
        mixIndex,
        preGainIndex,
        thresholdIndex,
        ratioIndex,
        attackIndex,
        releaseIndex,
        kneeIndex,
        lookaheadIndex,
        postGainIndex,
        autoMakeupIndex,
        sidechainIndex,
        midSideModeIndex,
        stereoLinkIndex,
        autoReleaseIndex,
        usePeakIndex,
        softClipIndex,
        saturationIndex,
        tanhSaturationIndex,
        enableEQIndex
    };

    /** Which detector channel's gains the mid or the side takes in mid/side mode; any other
        value leaves it alone. */
    enum DetectorChannel
    {
        firstDetector = 0,
        secondDetector = 1,
        noDetector = 2
    };

    static constexpr float maxLookaheadMs = 10.0f;

    CompressorProcessor();

    const juce::String getName() const override { return "Compressor"; }

    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void parameterValueChanged (int index, float value) override;
    juce::Component* createNativeUI() override;

    /** A new transfer-curve view of this compressor, for editors that show an embedded one;
        the caller owns it. */
    DynamicsCurveGraph* createGraph();

    void loadScene (juce::ValueTree) override;
    void saveScene (juce::ValueTree) override;

    /** One of CompressorCurve::Mode; other values make the compressor leave levels alone. */
    void setMode (int newMode) noexcept { mode = newMode; }
    int getMode() const noexcept        { return mode.load(); }

    /** The change in dB (positive cuts) that the present curve gives a steady linear level.
        For views, on the message thread. */
    float getGainTargetFor (float level) const noexcept;

    /** "Lookahead" in whole samples of the processor's rate: how late the audio comes out, and
        the latency reported to the host. 0 before preparation. */
    int getLookaheadSamples() const noexcept;

    OmbrelEQAP& getDetectorEQ() noexcept                { return detectorEQ; }
    CompressorGraphFeeds& getGraphFeeds() noexcept      { return graphFeeds; }
    CompressorLevelHistory& getLevelHistory() noexcept  { return levelHistory; }

    // Settings the editor writes on the message thread; the block reads each once.
    std::atomic<bool> useMidSideMode { false };
    std::atomic<int> midCompBy { firstDetector };
    std::atomic<int> sideCompBy { noDetector };
    std::atomic<bool> auditionDetector { false };    // the detector signal replaces the output
    std::atomic<float> historyRate { 100.0f };       // level-history steps per second, 20 … 2000

private:
    MidiParam& param (int index) const noexcept { return *getControlParameter (index); }
    bool isOn (int index) const noexcept        { return param (index).getParamValue() >= 0.5f; }
    CompressorCurve currentCurve() const noexcept;

    void processChunk (juce::AudioBuffer<float>& block, int offset, juce::MidiBuffer& midi) noexcept;
    void buildDetectorSignal (const juce::AudioBuffer<float>& block, float preGain) noexcept;
    void computeGains (bool transportPlays) noexcept;
    void applyGains (juce::AudioBuffer<float>& block) noexcept;
    void applyMakeup (juce::AudioBuffer<float>& block, bool endsControlBlock) noexcept;
    void alignDryWithDelay (int offset) noexcept;

    OmbrelEQAP detectorEQ;
    CompressorDetector detector;
    CompressorGraphFeeds graphFeeds;
    CompressorLevelHistory levelHistory;
    StereoDelayLine lookahead;

    // Audio thread: prepared at the block size, which no chunk of a block exceeds.
    juce::AudioBuffer<float> detectorBuffer, delayedInput, gains;
    juce::SmoothedValue<float> makeupSmoother { 1.0f };
    double delayedInputSquares = 0.0, outputSquares = 0.0;   // over the running control block
    juce::MidiBuffer noMidi;
    int chunkLength = 0;

    std::atomic<int> mode { CompressorCurve::downwardCompression };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompressorProcessor)
};

#pragma once

#include "dsp/FFTProcessor.h"
#include "dsp/FilterBand.h"
#include "dsp/LockFreeQueue.h"
#include "dsp/SimpleLimiter.h"
#include "effects/EmbeddingEffect.h"
#include "framework/RunningRMS.h"

#include <array>
#include <atomic>
#include <vector>

class CurveGraph;

/** "Moravelle" (internal effect type 19): dynamics whose transfer curve the user draws.

    The block is split at "Lo Crossover" and "Hi Crossover" into three bands. The middle band,
    after "Drive", feeds a level detector (RMS or peak over 0.1 ms, attack, release or an
    automatic release, smoothing) whose level is read through the drawn curve of output level
    against input level; the gain that takes the level to the curve's output is applied to the
    middle band. The low and high bands are added back unprocessed (unless bandOnly), then
    the makeup ("PostGain" or automatic) and a limiter follow.

    The curve exists twice, as bank A and bank B, each a list of ControlNodes, and "Morph"
    blends the two when the morph switch is on (otherwise the preset property "bankB" picks
    one). The audio thread never reads the nodes: each bank is evaluated into a gain table of
    tableSize entries (entry i: minus the curve's output in dB at the input level
    floor x (1 - i / (tableSize - 1))) by a scene load or by the curve editor, and the block
    reads only the tables.

    Parameter order: 0 "Enabled" and 1 "Mix" (copies sharing the framework's), 2 "PreGain",
    3 "Lo Crossover", 4 "Hi Crossover", 5 "Morph", 6 "Drive", 7 "Attack", 8 "Release",
    9 "Smooth", 10 "PostGain" ("Post"), 11 "AutoMakeup" ("Auto"), 12 "AutoRelease" ("Auto"),
    13 "Use Peak" ("Peak"). Scene keys: "midCompBy", "sideCompBy", "useMidSideMode",
    "bandOnly", "numCntlPoints" and "cntl<i>" (bank A), "numCntlPointsB" and "cntlB<i>"
    (bank B), and the limiter's keys.

    Threads: the audio thread runs the block and writes the queues. The banks are guarded by
    their own locks, which the scene load and save and the curve editor take and the audio
    thread never does. The tables are fixed-size arrays of atomics written by the scene load
    and the editor while the audio thread reads them. The morph switch, the bank choice,
    bandOnly and the history rate are atomics the editor sets. */
class MoravelleAP : public EmbeddingEffect
{
public:
    enum ParameterIndex
    {
        enabledIndex = 0,
        mixIndex,
        preGainIndex,
        loCrossoverIndex,
        hiCrossoverIndex,
        morphIndex,
        driveIndex,
        attackIndex,
        releaseIndex,
        smoothIndex,
        postGainIndex,
        autoMakeupIndex,
        autoReleaseIndex,
        usePeakIndex
    };

    enum Bank
    {
        bankA = 0,
        bankB = 1
    };

    /** One point of a transfer curve: its input and output level and the shape of the
        segment that starts at it. */
    class ControlNode
    {
    public:
        ControlNode();

        void saveScene (juce::ValueTree tree);
        void loadScene (juce::ValueTree tree);

        bool active = false;                 // kept in scenes only
        float curve_x = 0.5f, curve_y = 0.5f; // the segment's handle, fractions of the way to the next node
        int curveType = 1;                   // 0 straight, 1 curved (any other value: straight)
        MidiParam in_dB, out_dB;             // -60 … 0 dB

        JUCE_DECLARE_NON_COPYABLE (ControlNode)
    };

    using NodeBank = juce::OwnedArray<ControlNode, juce::CriticalSection>;

    static constexpr int tableSize = 1000;
    static constexpr float floorDb = -60.0f;
    static constexpr int maxNodes = 256;

    MoravelleAP();
    ~MoravelleAP() override;

    const juce::String getName() const override { return "Moravelle"; }

    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void parameterValueChanged (int index, float value) override;
    juce::Component* createNativeUI() override;
    void loadScene (juce::ValueTree) override;
    void saveScene (juce::ValueTree) override;

    /** A new editor of the transfer curve alone, for views that show it without the whole
        editor; the caller owns it. */
    CurveGraph* createGraph();

    //==========================================================================
    NodeBank& getBank (int bank) noexcept { return bank == bankB ? nodesB : nodesA; }

    /** Sorts each bank's nodes by input level, under the bank's lock. */
    void sortControlNodes();

    /** The normalised output of a bank's curve (0 is -60 dB, 1 is 0 dB) at the normalised
        input x; x itself (no change of level) for a bank without nodes. Takes the bank's
        lock. */
    float getValueAt (float x, int bank);

    /** Evaluates a bank's curve into its gain table. */
    void rebuildGainTable (int bank);

    /** Writes minus dB into entry index of a bank's table; indices outside it are ignored. */
    void setGainResponse (int bank, int index, float dB) noexcept;
    float getGainResponse (int bank, int index) const noexcept;

    /** The static change in dB the curves give a steady linear level with the morph weight
        (0 bank A, 1 bank B). Reads the tables only. */
    float getGainTargetFor (float level, float morph) const noexcept;

    /** The editor's morph switch: the enable state of "Morph", kept as the preset property
        "morphEnabled". Off, the preset property "bankB" picks the bank. */
    void setMorphEnabled (bool);
    bool isMorphEnabled() const noexcept    { return morphOn.load (std::memory_order_relaxed); }
    void setBankBSelected (bool);
    bool isBankBSelected() const noexcept   { return bankBChosen.load (std::memory_order_relaxed); }

    //==========================================================================
    FFTProcessor& getInputAnalyser() noexcept { return inputAnalyser; }
    SimpleLimiter& getLimiter() noexcept      { return limiter; }

    /** Level histories (dB, while the transport plays) and the detector trail (linear, always)
        for the views; each has one producer, the block. */
    LockFreeQueue::Ptr inputLevelQueue, outputLevelQueue, detectorLevelQueue, levelAfterGainQueue,
                       gainQueue, envelopeQueue, envelopeAfterGainQueue;

    std::atomic<bool> bandOnly { false };
    std::atomic<float> historyRate { 600.0f };   // history values per second, 20 … 2000

    // Kept in scenes for the editor; nothing in the sound depends on them.
    std::atomic<bool> useMidSideMode { false };
    std::atomic<int> midCompBy { 0 }, sideCompBy { 2 };

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    using GainTable = std::array<std::atomic<float>, tableSize>;

    MidiParam& param (int index) const noexcept { return *getControlParameter (index); }
    const GainTable& table (int bank) const noexcept { return bank == bankB ? tableB : tableA; }
    GainTable& table (int bank) noexcept             { return bank == bankB ? tableB : tableA; }

    void rebuildFilters() noexcept;
    void fitBuffers (int numChannels, int numSamples) noexcept;
    void splitBands (const juce::AudioBuffer<float>& input) noexcept;
    void calculateGainArray (juce::AudioBuffer<float>& band, bool transportPlays) noexcept;
    void feedHistory (const juce::AudioBuffer<float>& output, int numSamples) noexcept;
    void applyMakeup (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    float lookup (const GainTable&, float levelDb) const noexcept;
    float morphWeight() const noexcept;
    void readPresetSwitches();

    juce::AudioBuffer<float> outerBands;
    FFTProcessor inputAnalyser;
    FilterBand lowPassLo, lowPassHi, highPassLo, highPassHi;
    float builtLoCrossover = 0.0f, builtHiCrossover = 0.0f;
    SimpleLimiter limiter;
    NodeBank nodesA, nodesB;
    GainTable tableA, tableB;

    int historyCounter = 0;
    RunningRMS inputLevelMeter { 1024 }, outputLevelMeter { 1024 };
    RunningRMS detectorMeters[2] { RunningRMS (1024), RunningRMS (1024) };
    int detectorCounter = 0;

    float smoothedGain[2] { 0.0f, 0.0f };
    std::vector<float> gainArrays[2];
    float envelope[2] { 0.0f, 0.0f };
    Smoother inputGain, driveGain, makeupGain;
    juce::AudioBuffer<float> detectorCopy, bandWork;
    double inputSquares[2] {}, outputSquares[2] {};   // over the running control block

    std::atomic<bool> morphOn { false }, bankBChosen { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoravelleAP)
};

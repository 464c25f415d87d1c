#pragma once

#include "CompressorProcessor.h"

#include "dsp/ChebyshevWaveShaper.h"
#include "dsp/MultiBandEQProcessor.h"
#include "effects/EmbeddingEffect.h"

#include <array>

/** The overdrive "Ruveziriz 5" (internal effect type 18): an input gain, the soft "Fatten"
    saturation (k + 1) x / (k |x| + 1) with k = 12 × its smoothed share, four Chebyshev
    harmonic generators of orders 2 to 5 whose outputs are added to the signal in the smoothed
    amounts "Dist B" to "Dist E", a 5 Hz DC-blocking high-pass, an embedded four-band equaliser,
    an embedded compressor and an output gain. It starts switched off, and then passes its input
    unchanged.

    Parameter order (editors bind by position): 0 "Enabled" and 1 "Mix" (copies sharing the
    framework's), 2 "Pre Gain", 3 "Fatten", 4 to 7 "Dist B" to "Dist E", 8 "Lo", 9 "Mid",
    10 "Mid-Hi", 11 "Hi" (the equaliser's band gains, stored under its identifiers "Low",
    "Mid", "MidHi", "Hi"), 12 "Threshold" and 13 "Ratio" (the compressor's), 14 "Post Gain"
    (stored as "Gain"). Scenes hold the children "Compressor" and "MultiBandEQ", each an
    embedded processor's whole state, and both are restored.

    Threads: the audio thread runs the block, the shapers and the embedded processors'
    framework blocks; preparation never overlaps it. The block allocates only for a block
    longer than four prepared ones. */
class OverdriveProcessor : public EmbeddingEffect
{
public:
    enum ParameterIndex
    {
        enabledIndex = 0,
        mixIndex,
        preGainIndex,
        fattenIndex,
        firstDistIndex,
        lowIndex = firstDistIndex + 4,
        midIndex,
        midHiIndex,
        hiIndex,
        thresholdIndex,
        ratioIndex,
        postGainIndex
    };

    static constexpr int numShapers = 4;
    static constexpr float preGainDefaultPosition = 0.8064516f;

    OverdriveProcessor();

    const juce::String getName() const override { return "Ruveziriz 5"; }

    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    juce::Component* createNativeUI() override;
    void loadScene (juce::ValueTree) override;
    void saveScene (juce::ValueTree) override;

    /** The "Fatten" law for a share k of 0 … 12. */
    static float fatten (float x, float k) noexcept { return x == 0.0f ? 0.0f : (k + 1.0f) * x / (k * std::abs (x) + 1.0f); }

    MultiBandEQProcessor& getEqualiser() noexcept   { return equaliser; }
    CompressorProcessor& getCompressor() noexcept   { return compressor; }

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    /** Units, ranges, skew and default of "Pre Gain", which scenes must not change. */
    void shapePreGain();
    void fitBuffers (int numSamples) noexcept;
    void applyFatten (int numSamples) noexcept;
    void addHarmonics (int numSamples) noexcept;

    std::array<ChebyshevWaveShaper, numShapers> shapers;
    std::array<Smoother, numShapers> shaperGains;
    Smoother fattenAmount;
    juce::AudioBuffer<float> shaperBuffer, harmonics, work;
    CompressorProcessor compressor;
    MultiBandEQProcessor equaliser;
    juce::dsp::IIR::Filter<float> dcBlockers[2];

    MidiParam* preGain = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverdriveProcessor)
};

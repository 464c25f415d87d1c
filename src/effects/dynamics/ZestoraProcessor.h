#pragma once

#include "CompressorProcessor.h"

#include "dsp/GraphicEQProcessor.h"
#include "effects/EmbeddingEffect.h"

/** "Zestora" (internal effect type 41): a 31-band graphic equaliser followed by two optional
    stages, a saturating soft clip ("Use Limiter": tanh(x) / tanh(1), then the cubic
    1.5 (u - u³/3)) and a fixed second-order Butterworth low-pass at 8 kHz ("Filter Mix", a
    switch). It starts switched off, so a new instance passes its input until it is enabled.

    It also holds a whole compressor with four settings preset, prepared, given the play head
    and kept in scenes, through which no audio ever passes.

    Parameter order (editors bind by position): 0 "Enabled" and 1 "Mix" (copies sharing the
    framework's), 2 "Use Limiter" ("Limit"), 3 "Q" (the equaliser's), 4 "Filter Mix"
    ("Filter"), 5 to 35 the equaliser's band gains, lowest first, shared with it.
    Scenes hold the children "Compressor" and "GraphicEqualizer", each an embedded processor's
    whole state.

    Threads: the audio thread runs the block and the equaliser's framework block; the filters
    get their coefficients only in preparation, which never overlaps a block. */
class ZestoraProcessor : public EmbeddingEffect
{
public:
    enum ParameterIndex
    {
        enabledIndex = 0,
        mixIndex,
        useLimiterIndex,
        qIndex,
        filterMixIndex,
        firstBandIndex
    };

    static constexpr float filterFrequency = 8000.0f;

    ZestoraProcessor();

    const juce::String getName() const override { return "Zestora"; }

    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    juce::Component* createNativeUI() override;
    void loadScene (juce::ValueTree) override;
    void saveScene (juce::ValueTree) override;

    /** The soft-clip law of one sample: 1.5 (u - u³/3) of u = tanh(x) / tanh(1), clamped to
        -1 … 1. It maps 1 to 1 and 0.5 to 0.7985 and settles at 0.8377 for large inputs. */
    static float softClip (float x) noexcept;

    GraphicEQProcessor& getEqualiser() noexcept      { return equaliser; }
    CompressorProcessor& getCompressor() noexcept    { return compressor; }

private:
    GraphicEQProcessor equaliser { GraphicEQProcessor::standardNumBands };
    CompressorProcessor compressor;
    juce::AudioBuffer<float> work;
    juce::dsp::IIR::Filter<float> lowPass[2];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZestoraProcessor)
};

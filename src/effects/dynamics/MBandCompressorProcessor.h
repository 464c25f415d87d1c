#pragma once

#include "CompressorProcessor.h"
#include "StereoDelayLine.h"

#include "dsp/MultiBandEQProcessor.h"
#include "effects/EmbeddingEffect.h"

#include <array>

/** The multiband compressor (internal effect type 3, "Multiband Compressor"): its four-band
    equaliser splits the signal at "Freq Lo" and "Freq Hi" of the equaliser (200 Hz and
    8 kHz) into a low, a mid (the equaliser's mid and mid-high bands together) and a high band,
    each band runs through a whole compressor (its detector equaliser off: the split already
    shapes what each detector hears), and the three are added again. The split is
    Linkwitz-Riley with all-pass alignment, so with the compressors at rest the sum is flat.
    A band whose "Lookahead" is shorter than another's is delayed to match; the longest is
    the latency reported.

    The compressors, in member order, serve the high, the mid and the low band. Its parameters
    are copies sharing the compressors' values, under names and identifiers of their own:
    0 "Lo Mix", 1 "Mid Mix", 2 "Hi Mix" (each band's dry/wet, a parallel compression per band),
    then for "Lo", "Mid" and "Hi" in turn "Threshold", "Ratio", "Attack", "Release",
    "Lookahead", "Gain" (the compressor's "PostGain") and "Knee". They are its whole state.

    Threads: the audio thread runs the block with the embedded processors' framework blocks;
    parameterValueChanged() runs on the thread that changed a parameter and reports the
    latency. */
class MBandCompressorProcessor : public EmbeddingEffect
{
public:
    static constexpr int numBands = 3;

    /** The compressors in member order. */
    enum Band
    {
        highBand = 0,
        midBand,
        lowBand
    };

    enum ParameterIndex
    {
        loMixIndex = 0,
        midMixIndex,
        hiMixIndex,
        firstLoIndex = 3,
        firstMidIndex = 10,
        firstHiIndex = 17,
        parametersPerBand = 7
    };

    MBandCompressorProcessor();

    const juce::String getName() const override { return "Multiband Compressor"; }

    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void parameterValueChanged (int index, float value) override;
    juce::Component* createNativeUI() override;

    CompressorProcessor& getCompressor (Band band) noexcept { return compressors[band]; }
    MultiBandEQProcessor& getBandSplitter() noexcept        { return bandSplitter; }

    /** The longest lookahead of the three bands, in samples: the latency reported. */
    int getLatencyOfBands() const noexcept;

private:
    CompressorProcessor compressors[numBands];
    MultiBandEQProcessor bandSplitter;

    // Audio thread (and preparation).
    MultiBandEQProcessor::BandBuffers splitBands;
    std::array<StereoDelayLine, numBands> alignment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MBandCompressorProcessor)
};

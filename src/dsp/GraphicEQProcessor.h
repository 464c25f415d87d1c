#pragma once

#include "FFTProcessor.h"
#include "GraphicEQSplit.h"

/** The graphic equaliser (internal effect type 42, "Graphic Equalizer", 31 bands from the
    factory; the saturation effect embeds one of 31 bands too). The range is cut into adjacent
    bands at equal steps along the shared mel scale, at crossovers whose two sides add up to an
    all-pass (GraphicEQSplit), and the bands are added up again, each with its own gain in dB:
    with every band at 0 dB the signal passes with a flat magnitude. "Q" sets the steepness of
    all band edges: its default 0.7071 gives Linkwitz-Riley edges of 24 dB per octave, and the
    range 0.1 … 20 maps onto the crossover q 0.4 … 1 (crossoverQ()), over which the bands keep
    their shape; a steeper crossover would ring and pile up across thirty edges. A band at
    -100 dB is silent. A spectrum analyser is fed with the output.

    Parameter order (embedders address parameters by index): 0 "Mix" (a copy of the
    framework's), 1 "Q", then one gain per band from the lowest, -100 to +20 dB. Band k's gain
    is shown as "Freq " followed by the whole hertz of its upper edge and stored under the
    identifier k + "Band" + those hertz ("0Band21"), which scenes must keep. The parameters are
    the whole state.

    Threads: the audio thread does all the filtering and every design; a change of "Q" is
    picked up at the start of the next block, so no coefficient is ever replaced under a
    running block. Preparation designs too and never overlaps the block. */
class GraphicEQProcessor : public InternalPlugin
{
public:
    enum ParameterIndex
    {
        mixIndex = 0,
        qIndex,
        firstBandIndex
    };

    /** The band count of the effect in slots and of the saturation effect's stage. */
    static constexpr int standardNumBands = 31;

    explicit GraphicEQProcessor (int numBands = standardNumBands);

    const juce::String getName() const override { return "Graphic Equalizer"; }

    void setPlayHead (juce::AudioPlayHead*) override;
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    juce::Component* createNativeUI() override;

    int getNumBands() const noexcept { return numBands; }

    /** The upper edge of band k of numBands, which names it: the mel range's frequency at
        (k + 1) / numBands, so the top band is named 20000 Hz though it has no upper edge. */
    static float getBandFrequency (int band, int numBands) noexcept;

    /** The crossovers' q for a value of "Q": 0.7071 at 0.7071, and from there a power law
        down to 0.4 at 0.1 and up to 1 at 20. */
    static double crossoverQ (float q) noexcept;

    FFTProcessor& getSpectrumAnalyser() noexcept { return fftProcessor; }

private:
    void designBands (float q) noexcept;

    FFTProcessor fftProcessor;
    const int numBands;
    MidiParam* qParam = nullptr;

    // Audio thread (and preparation).
    GraphicEQSplit split;
    double sampleRate = 0.0;
    float designedQ = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphicEQProcessor)
};

#pragma once

#include "FFTProcessor.h"
#include "GraphicEQBand.h"

/** The graphic equaliser (internal effect type 42, "Graphic Equalizer", 31 bands from the
    factory; the saturation effect embeds one of 31 bands too). The range is cut into adjacent
    bands at equal steps along the shared mel scale; each band is the input through a
    second-order high-pass at its lower edge and a low-pass at its upper edge, all edges at the
    common "Q", and the bands are added up, each with its own gain in dB. The bands' edges
    do not add up to an all-pass, so at 0 dB everywhere the sum is coloured, not the input
    (a few dB up around 1 to 2 kHz and a dip near the top band's edge). A spectrum analyser is
    fed with the output.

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

    FFTProcessor& getSpectrumAnalyser() noexcept { return fftProcessor; }

private:
    void designBands (float q) noexcept;

    FFTProcessor fftProcessor;
    const int numBands;
    juce::OwnedArray<GraphicEQBand> bands;
    MidiParam* qParam = nullptr;

    // Audio thread (and preparation).
    double sampleRate = 0.0;
    float designedQ = 0.0f;
    juce::AudioBuffer<float> sumBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphicEQProcessor)
};

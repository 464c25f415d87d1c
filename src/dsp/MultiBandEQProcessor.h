#pragma once

#include "FFTProcessor.h"
#include "LinkwitzRileyBands.h"

#include <array>

/** The four-band equaliser (internal effect type 5, "MultiBand EQ"): the signal is split at
    "Freq Lo", at the geometric mean of the two frequencies and at "Freq Hi" into a low, a mid,
    a mid-high and a high band, each band gets its own gain, and the bands are added again. The
    crossovers are Linkwitz-Riley with all-pass alignment, so the sum is flat at equal gains.
    A spectrum analyser is fed with the output.

    Other processors embed it whole: the multiband compressor uses it as its band splitter
    (splitIntoBands), the overdrive and the space effect as an equaliser stage.

    Parameter order (embedders address parameters by index): 0 "Mix" (a copy of the
    framework's), 1 "Low", 2 "Mid", 3 "Mid Hi", 4 "Hi" (-80 to +6 dB), 5 "Freq Lo", 6 "Freq Hi"
    (Hz, on the shared mel range). The parameters are its whole state.

    Threads: everything, the crossover designs included, runs on the audio thread inside the
    block (and in preparation, which never overlaps it); parameters are read once per block. */
class MultiBandEQProcessor : public InternalPlugin
{
public:
    static constexpr int numBands = 4;

    enum ParameterIndex
    {
        mixIndex = 0,
        lowIndex,
        midIndex,
        midHiIndex,
        hiIndex,
        freqLoIndex,
        freqHiIndex
    };

    using BandBuffers = std::array<juce::AudioBuffer<float>, numBands>;

    MultiBandEQProcessor();

    const juce::String getName() const override { return "MultiBand EQ"; }

    void setPlayHead (juce::AudioPlayHead*) override;
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    juce::Component* createNativeUI() override;

    /** The four bands of input, without their gains, lowest first: each buffer of bands gets
        two channels and the input's length (within its allocation once it has held a block
        that long). Their sum is the input through all-passes only. The input is a segment that
        starts controlOffset frames into its control block (see ControlGrid): at the start of
        one the crossovers move a control block along their glides towards "Freq Lo" and
        "Freq Hi". Audio thread. */
    void splitIntoBands (const juce::AudioBuffer<float>& input, BandBuffers& bands, int controlOffset) noexcept;

    FFTProcessor& getSpectrumAnalyser() noexcept { return fftProcessor; }

private:
    void followCrossovers() noexcept;
    void designCrossovers() noexcept;
    void setGainTargets() noexcept;

    LinkwitzRileyBands crossovers { numBands };
    FFTProcessor fftProcessor;
    BandBuffers bandBuffers;

    std::array<MidiParam*, numBands> gainParams {};
    MidiParam* freqLoParam = nullptr;
    MidiParam* freqHiParam = nullptr;

    // Audio thread. The gains start at 0, so the bands fade in after the first preparation.
    std::array<juce::SmoothedValue<float>, numBands> bandGains;
    juce::SmoothedValue<float> freqLo, freqHi;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiBandEQProcessor)
};

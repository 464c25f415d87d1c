#include "MBandCompressorProcessor.h"

#include "framework/InternalPluginType.h"

namespace
{
    // Which of the splitter's four bands carries each compressor's band; the mid band also
    // takes the splitter's mid-high band.
    constexpr int splitBandOf[MBandCompressorProcessor::numBands] { 3, 1, 0 };
    constexpr int splitterMidHigh = 2;
}

MBandCompressorProcessor::MBandCompressorProcessor()
    : EmbeddingEffect()
{
    for (auto& compressor : compressors)
        embed ({ &compressor });
    embed ({ &bandSplitter });
    pluginId = MULTIBAND_COMPRESSOR_TYPE;

    for (auto& compressor : compressors)
    {
        compressor.loadsDefaultPreset = false;
        compressor.mixInBase = true;   // each band's "Mix" is its own dry/wet

        // The split already shapes what each band's detector hears, and nothing here reaches
        // a detector equaliser's bands: it would only cost time.
        compressor.getControlParameter (CompressorProcessor::enableEQIndex)->setParamValue (0.0f);
    }

    bandSplitter.loadsDefaultPreset = false;

    // Copies under names of their own: the identifiers name the scene children, and three
    // bands sharing "Threshold" would restore one band's value into all three.
    const auto addCopy = [this] (const juce::String& name, CompressorProcessor& source, int index)
    {
        addParam (std::make_unique<MidiParam> (name, *source.getControlParameter (index)))->setName (name);
    };

    const std::pair<const char*, Band> bands[] { { "Lo", lowBand }, { "Mid", midBand }, { "Hi", highBand } };

    for (const auto& [prefix, band] : bands)
        addCopy (juce::String (prefix) + " Mix", compressors[band], CompressorProcessor::mixIndex);

    const std::pair<const char*, int> controls[] {
        { "Threshold", CompressorProcessor::thresholdIndex }, { "Ratio", CompressorProcessor::ratioIndex },
        { "Attack", CompressorProcessor::attackIndex },       { "Release", CompressorProcessor::releaseIndex },
        { "Lookahead", CompressorProcessor::lookaheadIndex }, { "Gain", CompressorProcessor::postGainIndex },
        { "Knee", CompressorProcessor::kneeIndex },
    };

    for (const auto& [prefix, band] : bands)
        for (const auto& [name, index] : controls)
            addCopy (juce::String (prefix) + " " + name, compressors[band], index);

    initParams();
}

int MBandCompressorProcessor::getLatencyOfBands() const noexcept
{
    int longest = 0;
    for (const auto& compressor : compressors)
        longest = juce::jmax (longest, compressor.getLookaheadSamples());
    return longest;
}

void MBandCompressorProcessor::parameterValueChanged (int index, float value)
{
    InternalPlugin::parameterValueChanged (index, value);

    if (getSampleRate() > 0.0)
        setLatencyAtWorkingRate (getLatencyOfBands());
}

//==============================================================================
void MBandCompressorProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    for (auto& band : splitBands)
        band.setSize (2, blockSize);

    for (auto& compressor : compressors)
        compressor.prepareToPlay (sampleRate, blockSize);

    bandSplitter.prepareToPlay (sampleRate, blockSize);

    for (auto& line : alignment)
        line.prepare ((int) std::ceil (sampleRate * CompressorProcessor::maxLookaheadMs / 1000.0), blockSize);

    setLatencyAtWorkingRate (getLatencyOfBands());
}

void MBandCompressorProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto n = buffer.getNumSamples();
    const auto outputs = juce::jmin (2, buffer.getNumChannels());

    if (n == 0 || outputs == 0)
        return;

    bandSplitter.splitIntoBands (buffer, splitBands, getControlGridOffset());

    auto& mid = splitBands[(size_t) splitBandOf[midBand]];
    for (int c = 0; c < 2; ++c)
        mid.addFrom (c, 0, splitBands[(size_t) splitterMidHigh], c, 0, n);

    const auto latency = getLatencyOfBands();

    for (int band = 0; band < numBands; ++band)
    {
        auto& signal = splitBands[(size_t) splitBandOf[band]];
        auto& compressor = compressors[band];

        compressor.processBlock (signal, midi);

        // Every band comes out as late as the latest one.
        alignment[(size_t) band].process (signal, signal, latency - compressor.getLookaheadSamples());
    }

    for (int c = 0; c < outputs; ++c)
    {
        buffer.copyFrom (c, 0, splitBands[(size_t) splitBandOf[lowBand]], c, 0, n);
        buffer.addFrom (c, 0, splitBands[(size_t) splitBandOf[midBand]], c, 0, n);
        buffer.addFrom (c, 0, splitBands[(size_t) splitBandOf[highBand]], c, 0, n);
    }
}

#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** MP3 files (and the layer I and II files that share their frames) read through Debian's
    libmpg123, the reference decoder, by Mp3AudioFormatReader: gapless, with tags skipped and
    the length counted from the frames. Nothing is written.

    Any thread; a format keeps nothing between calls. */
class Mp3AudioFormat final : public juce::AudioFormat
{
public:
    Mp3AudioFormat();

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override    { return true; }
    bool canDoMono() override      { return true; }
    bool isCompressed() override   { return true; }

    /** A reader, or nullptr for a stream that is not MPEG audio libmpg123 can decode. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    /** Always nullptr: MP3 is only read. */
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double sampleRateToUse, unsigned int numberOfChannels,
                                              int bitsPerSample, const juce::StringPairArray& metadataValues,
                                              int qualityOptionIndex) override;
};

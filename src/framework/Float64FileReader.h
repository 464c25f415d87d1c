#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Reads 64-bit floating-point samples, which JUCE's WAV and AIFF readers do not, from where a
    WAV or AIFC file keeps them: interleaved frames from a place in the file on, little-endian
    in a WAV file and big-endian in an AIFC one. Samples come as floats; the metadata is what
    it is handed (what JUCE's reader gives of the file's other chunks).

    Reads from one thread at a time, as every reader; owns its file stream and a buffer made
    when it opens, so a read, at any position, allocates nothing. */
class Float64FileReader final : public juce::AudioFormatReader
{
public:
    struct Layout
    {
        juce::int64 dataStart = 0, frames = 0;
        int channels = 0;
        double sampleRate = 0.0;
        bool bigEndian = false;
    };

    /** A reader of the frames the layout gives, with that metadata, or null when the file does
        not open. */
    static std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file, const Layout& layout, const juce::String& formatName,
                                                          const juce::StringPairArray& metadata);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    Float64FileReader (std::unique_ptr<juce::FileInputStream> file, const Layout& layout, const juce::String& formatName);

    static constexpr int bufferBytes = 1 << 16;

    juce::int64 dataStart;
    bool bigEndian;
    int framesPerRead;
    juce::HeapBlock<juce::uint8> bytes;   // framesPerRead frames

    JUCE_DECLARE_NON_COPYABLE (Float64FileReader)
};

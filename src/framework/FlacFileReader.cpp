#include "FlacFileReader.h"

/** The file as libFLAC is handed it, ending for good at the first seek outside the file or
    read without progress before its end. */
class FlacFileReader::Stream final : public juce::InputStream
{
public:
    explicit Stream (const juce::File& file) : in (file) {}

    bool openedOk() const noexcept               { return in.openedOk(); }
    bool hasEnded() const noexcept               { return ended; }

    juce::int64 getTotalLength() override        { return in.getTotalLength(); }
    juce::int64 getPosition() override           { return in.getPosition(); }
    bool isExhausted() override                  { return ended || in.isExhausted(); }

    bool setPosition (juce::int64 position) override
    {
        // JUCE hands libFLAC's positions over as int: one past 2^31 comes negative.
        if (ended || position < 0 || position > in.getTotalLength() || ! in.setPosition (position))
            ended = true;

        return ! ended;
    }

    int read (void* destination, int bytes) override
    {
        if (ended)
            return 0;

        const auto got = juce::jmax (0, in.read (destination, bytes));

        if (got == 0 && bytes > 0 && ! in.isExhausted())
            ended = true;

        return got;
    }

private:
    juce::FileInputStream in;
    bool ended = false;
};

std::unique_ptr<juce::AudioFormatReader> FlacFileReader::open (const juce::File& file)
{
    auto stream = std::make_unique<Stream> (file);
    if (! stream->openedOk())
        return {};

    auto& kept = *stream;
    std::unique_ptr<juce::AudioFormatReader> flac (juce::FlacAudioFormat().createReaderFor (stream.release(), true));

    if (flac == nullptr)
        return {};

    return std::unique_ptr<juce::AudioFormatReader> (new FlacFileReader (std::move (flac), kept));
}

FlacFileReader::FlacFileReader (std::unique_ptr<juce::AudioFormatReader> reader, const Stream& s)
    : juce::AudioFormatReader (nullptr, reader->getFormatName()),
      flac (std::move (reader)),
      stream (s)
{
    sampleRate = flac->sampleRate;
    bitsPerSample = flac->bitsPerSample;
    lengthInSamples = flac->lengthInSamples;
    numChannels = flac->numChannels;
    usesFloatingPointData = flac->usesFloatingPointData;
    metadataValues = flac->metadataValues;
}

FlacFileReader::~FlacFileReader() = default;

bool FlacFileReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                  juce::int64 startSampleInFile, int numSamples)
{
    // JUCE's reader fills what it could not decode with silence, and says nothing of it.
    const auto read = flac->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);
    return read && ! stream.hasEnded();
}

#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** JUCE's FLAC reader over a file, made so that every read ends.

    To read from the middle of a stream libFLAC searches it between the points its seek table
    gives, through callbacks in which JUCE cannot report a failure: a position past 2^31 that a
    damaged seek table leads to reaches the file as a negative one, the seek fails unseen, and
    from then on every read gives nothing while the stream never says it has ended, so the
    search runs for ever. Here a seek outside the file, or a read that makes no progress before
    its end, ends the stream for good: libFLAC meets the end and gives up, and the read that
    asked for the frames, and every read after it, returns false with silence in its place.

    Reads from one thread at a time, as every reader; owns its file stream. */
class FlacFileReader final : public juce::AudioFormatReader
{
public:
    /** A reader of the file, or null when JUCE's FLAC reader refuses it. */
    static std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file);

    ~FlacFileReader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    class Stream;

    FlacFileReader (std::unique_ptr<juce::AudioFormatReader> flac, const Stream& stream);

    std::unique_ptr<juce::AudioFormatReader> flac;
    const Stream& stream;   // owned by flac

    JUCE_DECLARE_NON_COPYABLE (FlacFileReader)
};

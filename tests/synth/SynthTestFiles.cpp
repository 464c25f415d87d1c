/*
 * Makes the inputs of the synthesizer tests, on disk or in memory, from a function that gives the
 * value for a channel and a frame. The file writers create the parent folder, replace what was
 * there and return the file, so a call can be passed straight on. The in-memory helpers build on
 * one another: a buffer becomes a sample, and a sample with a line of opcodes becomes a sound
 * without a synthesizer or an instrument file.
 */
#include "SynthTestFiles.h"

namespace synthtest
{

juce::File writeWav (const juce::File& file, double sampleRate, int numFrames, int numChannels,
                     const FrameValue& value, const juce::StringPairArray& metadata)
{
    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file, so without this a new header would land behind
    // the old data.
    file.deleteFile();

    juce::AudioBuffer<float> buffer (numChannels, numFrames);

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numFrames; ++i)
            buffer.setSample (ch, i, value (ch, i));

    juce::WavAudioFormat wav;
    // JUCE writes 32-bit WAV as floating point, so values reach the file without rounding to
    // integers. The writer owns the stream and completes the header when it is destroyed on
    // return.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), sampleRate,
                                                                          (unsigned int) numChannels, 32,
                                                                          metadata, 0));
    jassert (writer != nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, numFrames);
    return file;
}

juce::File writeFlac (const juce::File& file, int numFrames, const FrameValue& value)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    const auto buffer = makeBuffer (numFrames, value);
    juce::FlacAudioFormat flac;
    // Fixed at 96000 Hz, stereo and 16 bits, so values read back are rounded to steps of 1/32768,
    // unlike those from writeWav.
    std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (new juce::FileOutputStream (file), 96000.0, 2, 16, {}, 0));
    jassert (writer != nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, numFrames);
    return file;
}

SampleData::Ptr decodeOnDemand (const juce::File& flac)
{
    std::unique_ptr<juce::AudioFormatReader> reader (juce::FlacAudioFormat().createReaderFor (flac.createInputStream().release(), true));
    // Read before the reader is moved away in the next statement.
    const auto numFrames = (int) reader->lengthInSamples;
    return SampleData::decodedOnDemand (std::move (reader), numFrames, 2);
}

juce::File writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
    return file;
}

juce::AudioBuffer<float> makeBuffer (int numFrames, const FrameValue& value)
{
    juce::AudioBuffer<float> buffer (2, numFrames);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numFrames; ++i)
            buffer.setSample (ch, i, value (ch, i));

    return buffer;
}

// Splits at blanks, so a value can't contain one, and quotes don't help. Tokens without an equals
// sign are skipped, and a repeated name keeps its last value. "key=60 lovel=1" gives two
// properties, both stored as strings.
juce::ValueTree makeRegion (const juce::String& pairs)
{
    juce::ValueTree region ("region");

    for (const auto& pair : juce::StringArray::fromTokens (pairs, " ", {}))
        if (pair.containsChar ('='))
            region.setProperty (pair.upToFirstOccurrenceOf ("=", false, false),
                                pair.fromFirstOccurrenceOf ("=", false, false), nullptr);

    return region;
}

SampleData::Ptr makeSample (int numFrames, const FrameValue& value, double rate)
{
    return new SampleData (makeBuffer (numFrames, value), rate);
}

ZL_SamplerSound::Ptr makeSound (const juce::String& pairs, SampleData::Ptr sample)
{
    auto region = makeRegion (pairs);
    ZL_SamplerSound::Ptr sound (new ZL_SamplerSound());
    sound->buildSound (region, std::move (sample), 0, 0);
    return sound;
}

} // namespace synthtest

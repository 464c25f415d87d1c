/*
 * Reads interleaved 64-bit float samples from a file and delivers them as 32-bit floats, one array
 * per channel. The caller supplies the layout: where the data starts, its byte order, rate,
 * channels and length. Reads go in chunks through one buffer allocated at construction and shared
 * by all calls, so they must not overlap.
 */
#include "Float64FileReader.h"

#include <cstring>

std::unique_ptr<juce::AudioFormatReader> Float64FileReader::open (const juce::File& file, const Layout& layout, const juce::String& formatName,
                                                                  const juce::StringPairArray& metadata)
{
    auto in = std::make_unique<juce::FileInputStream> (file);

    // The upper limit also keeps a frame's size well inside an int: 65535 channels take 524280
    // bytes.
    if (! in->openedOk() || layout.channels < 1 || layout.channels > 0xffff)
        return {};

    std::unique_ptr<juce::AudioFormatReader> reader (new Float64FileReader (std::move (in), layout, formatName));
    reader->metadataValues = metadata;
    return reader;
}

// The base class deletes its input stream, so ownership is released to it.
Float64FileReader::Float64FileReader (std::unique_ptr<juce::FileInputStream> file, const Layout& layout, const juce::String& name)
    : juce::AudioFormatReader (file.release(), name),
      dataStart (layout.dataStart),
      bigEndian (layout.bigEndian)
{
    sampleRate = layout.sampleRate;
    bitsPerSample = 64;
    lengthInSamples = layout.frames;
    numChannels = (unsigned int) layout.channels;
    usesFloatingPointData = true;

    // At least one frame, whatever the channel count the header gives.
    const auto frameBytes = (int) numChannels * (int) sizeof (double);
    framesPerRead = juce::jmax (1, bufferBytes / frameBytes);
    bytes.malloc ((size_t) framesPerRead * (size_t) frameBytes);
}

bool Float64FileReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                     juce::int64 startSampleInFile, int numSamples)
{
    // Silences what lies past the end and shortens numSamples, which it takes by reference, so the
    // loop asks only for frames the layout counts.
    clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                       startSampleInFile, numSamples, lengthInSamples);

    const auto frameBytes = (int) numChannels * (int) sizeof (double);
    const auto channels = juce::jmin (numDestChannels, (int) numChannels);

    // Only the first pass seeks; later ones read on from there. With framesPerRead at 400, 1000
    // frames come as 400, 400 and 200.
    for (int done = 0; done < numSamples;)
    {
        const auto frames = juce::jmin (framesPerRead, numSamples - done);

        // What the file no longer holds reads as silence, and the read says so.
        if ((done == 0 && ! input->setPosition (dataStart + startSampleInFile * frameBytes))
             || input->read (bytes.get(), frames * frameBytes) != frames * frameBytes)
        {
            for (int channel = 0; channel < channels; ++channel)
                if (destChannels[channel] != nullptr)
                    std::memset (destChannels[channel] + startOffsetInDestBuffer + done, 0, sizeof (float) * (size_t) (numSamples - done));

            return false;
        }

        for (int channel = 0; channel < channels; ++channel)
        {
            // The int pointers carry floats, as usesFloatingPointData announces.
            auto* dest = reinterpret_cast<float*> (destChannels[channel]);
            if (dest == nullptr)
                continue;

            dest += startOffsetInDestBuffer + done;

            for (int i = 0; i < frames; ++i)
            {
                // In a stereo file, frame 3 of channel 1 lies at 3 * 16 + 8 = byte 56.
                const auto* p = bytes.get() + i * frameBytes + channel * (int) sizeof (double);
                const auto bits = bigEndian ? juce::ByteOrder::bigEndianInt64 (p) : juce::ByteOrder::littleEndianInt64 (p);
                double value;
                // Copying the bytes reinterprets them as a double without breaking the aliasing
                // rules.
                std::memcpy (&value, &bits, sizeof (value));
                dest[i] = (float) value;
            }
        }

        done += frames;
    }

    return true;
}

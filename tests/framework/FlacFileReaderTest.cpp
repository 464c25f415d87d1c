// FLAC files read through libFLAC with every frame checked against the STREAMINFO block: a
// frame of another shape, wherever it lies, makes the read that meets it fail with silence in
// its place, and never a read through channel pointers libFLAC did not set.

#include "framework/FlacFileReader.h"

#include "support/TestFolders.h"

#include <FLAC/stream_decoder.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace flacFileReaderTest
{
namespace
{
    /** A 48 kHz, 16-bit FLAC of a tone, in libFLAC's fixed blocks of 4096 frames. */
    juce::MemoryBlock tone (int channels, int frames)
    {
        juce::MemoryBlock bytes;
        juce::AudioBuffer<float> audio (channels, frames);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < frames; ++i)
                audio.setSample (ch, i, 0.5f * std::sin (0.01f * (float) (i + 100 * ch)));

        std::unique_ptr<juce::AudioFormatWriter> writer (juce::FlacAudioFormat().createWriterFor (new juce::MemoryOutputStream (bytes, false), 48000.0, (unsigned int) channels, 16, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (audio, 0, frames);
        writer.reset();
        return bytes;
    }

    FLAC__StreamDecoderWriteStatus onFrame (const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[], void*)
    {
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    void onError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    /** Where each audio frame of the file starts, and where the last one ends. */
    std::vector<juce::int64> frameStarts (const juce::File& file)
    {
        std::vector<juce::int64> starts;
        auto* decoder = FLAC__stream_decoder_new();
        FLAC__uint64 position = 0;

        if (FLAC__stream_decoder_init_file (decoder, file.getFullPathName().toRawUTF8(), onFrame, nullptr, onError, nullptr) == FLAC__STREAM_DECODER_INIT_STATUS_OK
             && FLAC__stream_decoder_process_until_end_of_metadata (decoder)
             && FLAC__stream_decoder_get_decode_position (decoder, &position))
        {
            starts.push_back ((juce::int64) position);

            while (FLAC__stream_decoder_process_single (decoder)
                    && FLAC__stream_decoder_get_state (decoder) != FLAC__STREAM_DECODER_END_OF_STREAM
                    && FLAC__stream_decoder_get_decode_position (decoder, &position))
                starts.push_back ((juce::int64) position);
        }

        FLAC__stream_decoder_delete (decoder);
        return starts;
    }
}

TEST (FlacFileReader, AFrameOfAnotherShapeThanTheStreamInfoFailsTheReadsThatMeetIt)
{
    // A stereo stream whose frames from the third on are those of the same tone in mono: their
    // frame numbers go on where the stereo ones stop, so only their shape is wrong.
    const auto folder = lumenara::test::makeTempFolder ("flac-reader");
    const auto stereo = folder.getChildFile ("stereo.flac"), mono = folder.getChildFile ("mono.flac");
    const auto frames = 6 * 4096;
    const auto stereoBytes = tone (2, frames), monoBytes = tone (1, frames);
    ASSERT_TRUE (stereo.replaceWithData (stereoBytes.getData(), stereoBytes.getSize()));
    ASSERT_TRUE (mono.replaceWithData (monoBytes.getData(), monoBytes.getSize()));

    const auto stereoStarts = frameStarts (stereo), monoStarts = frameStarts (mono);
    ASSERT_EQ (stereoStarts.size(), 7u);
    ASSERT_EQ (monoStarts.size(), 7u);

    juce::MemoryOutputStream spliced;
    spliced.write (stereoBytes.getData(), (size_t) stereoStarts[2]);
    spliced.write (static_cast<const char*> (monoBytes.getData()) + monoStarts[2], (size_t) (monoStarts[6] - monoStarts[2]));
    const auto file = folder.getChildFile ("spliced.flac");
    ASSERT_TRUE (file.replaceWithData (spliced.getData(), spliced.getDataSize()));

    // In this order: the reader is damaged for good once it has met the mono frames.
    const struct { const char* what; juce::int64 start; int count; bool read; juce::int64 soundUntil; } reads[] {
        { "the stereo frames", 0, 2 * 4096, true, 2 * 4096 },
        { "across where the shape changes", 4096, 2 * 4096, false, 2 * 4096 },
        { "from the middle of the mono frames", 3 * 4096 + 100, 1000, false, 0 },
        { "the stereo frames again", 100, 4000, false, 0 },
    };

    auto reader = FlacFileReader::open (file);
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->numChannels, 2u);
    ASSERT_EQ (reader->lengthInSamples, frames);

    std::unique_ptr<juce::AudioFormatReader> expected (juce::FlacAudioFormat().createReaderFor (new juce::FileInputStream (stereo), true));
    ASSERT_NE (expected, nullptr);

    // As samples the reader gives (JUCE's read() leaves them so when a read fails).
    for (const auto& r : reads)
    {
        std::vector<int> audio (2 * (size_t) r.count, 1), reference (2 * (size_t) r.count);
        int* const to[] { audio.data(), audio.data() + r.count };
        int* const sound[] { reference.data(), reference.data() + r.count };

        EXPECT_EQ (reader->readSamples (to, 2, 0, r.start, r.count), r.read) << r.what;
        expected->readSamples (sound, 2, 0, r.start, r.count);

        // What the stereo frames hold, and silence from the first frame of another shape on.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < r.count; ++i)
                ASSERT_EQ (to[ch][i], r.start + i < r.soundUntil ? sound[ch][i] : 0)
                    << r.what << ", channel " << ch << ", frame " << r.start + i;
    }

    EXPECT_EQ (FlacFileReader::countFrames (file), 2 * 4096);
}
} // namespace flacFileReaderTest

// Audio files below 8 kHz, as old sample libraries hold them (4, 5.5, 6 and 7.35 kHz): each
// opens with every frame at its own rate, down to the opener's floor; below it, at 0 Hz and
// beyond any integer, a file is refused with its rate named.

#include "framework/AudioFileOpener.h"

#include "support/HostileAudioFiles.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace lowSampleRateFilesTest
{
namespace hostile = lumenara::test::hostile;

namespace
{
    /** A mono file of 16-bit frames at a rate, in a format of JUCE's, written by its writer. */
    juce::MemoryBlock written (juce::AudioFormat&& format, int rate, int frames)
    {
        juce::MemoryBlock bytes;
        {
            std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::MemoryOutputStream (bytes, false),
                                                                                    rate, 1, 16, {}, 0));
            if (writer == nullptr)
                return {};

            juce::AudioBuffer<float> tone (1, frames);
            for (int i = 0; i < frames; ++i)
                tone.setSample (0, i, 0.25f * (float) std::sin (0.1 * i));

            writer->writeFromAudioSampleBuffer (tone, 0, frames);
        }
        return bytes;
    }

    hostile::Wav wavAt (int rate, int frames)
    {
        hostile::Wav w;
        w.rate = rate;
        w.frames = frames;
        return w;
    }

    /** An AIFF-C file of 64-bit floats, whose 80-bit rate reaches the opener as it is (JUCE's
        own AIFF reader takes no rate beyond 2^30 Hz). */
    hostile::Aiff float64At (double rate)
    {
        hostile::Aiff a;
        a.rate = rate;
        a.bits = 64;
        a.frames = 16;
        a.compression = "fl64";
        return a;
    }
}

TEST (LowSampleRateFiles, OpenWithEveryFrameAtTheirOwnRate)
{
    // A fifth of a second each, but for the AIFF file's 64 frames.
    const struct { const char* fileName; juce::MemoryBlock bytes; double rate; juce::int64 frames; } cases[] = {
        { "4000.wav", hostile::wav (wavAt (4000, 800)), 4000.0, 800 },
        { "5512.wav", hostile::wav (wavAt (5512, 1102)), 5512.0, 1102 },
        { "6000.wav", hostile::wav (wavAt (6000, 1200)), 6000.0, 1200 },
        { "7350.wav", hostile::wav (wavAt (7350, 1470)), 7350.0, 1470 },
        { "floor.wav", hostile::wav (wavAt (1536, 307)), 1536.0, 307 },
        { "5512.aiff", hostile::aiff (5512.0, 1), 5512.0, 64 },
        { "4000.flac", written (juce::FlacAudioFormat(), 4000, 800), 4000.0, 800 },
    };

    const auto folder = lumenara::test::makeTempFolder ("low-rates");

    for (const auto& c : cases)
    {
        ASSERT_GT (c.bytes.getSize(), 0u) << c.fileName;
        const auto file = hostile::write (folder.getChildFile (c.fileName), c.bytes);

        AudioFileOpener::Opened opened;
        const auto result = AudioFileOpener::open (file, opened);
        EXPECT_TRUE (result.wasOk()) << c.fileName << ": " << result.getErrorMessage();
        if (result.failed())
            continue;

        EXPECT_EQ (opened.reader->sampleRate, c.rate) << c.fileName;
        EXPECT_EQ (opened.frames, c.frames) << c.fileName;

        // The last frame is there to read, and is not silence.
        juce::AudioBuffer<float> last (1, 1);
        ASSERT_TRUE (opened.reader->read (&last, 0, 1, c.frames - 1, true, false)) << c.fileName;
        EXPECT_NE (last.getSample (0, 0), 0.0f) << c.fileName;
    }
}

TEST (LowSampleRateFiles, RatesBelowTheFloorNoneAndBeyondAnyIntegerAreRefused)
{
    const struct { const char* fileName; juce::MemoryBlock bytes; const char* refusal; } cases[] = {
        { "under-the-floor.wav", hostile::wav (wavAt (1535, 307)), "its sample rate of 1535 Hz lies outside 1536 to 768000 Hz" },
        { "beyond-any-integer.aifc", hostile::aiff (float64At (1.0e12)), "its sample rate of 1000000000000 Hz lies outside 1536 to 768000 Hz" },
        // JUCE's reader takes no file of 0 Hz: it is not audio at all.
        { "zero.wav", hostile::wav (wavAt (0, 800)), "not an audio file that can be read" },
    };

    const auto folder = lumenara::test::makeTempFolder ("low-rates-refused");

    for (const auto& c : cases)
    {
        const auto file = hostile::write (folder.getChildFile (c.fileName), c.bytes);

        AudioFileOpener::Opened opened;
        const auto result = AudioFileOpener::open (file, opened);
        EXPECT_TRUE (result.failed()) << c.fileName;
        EXPECT_EQ (result.getErrorMessage().upToFirstOccurrenceOf (" (", false, false), file.getFullPathName() + ": " + c.refusal) << c.fileName;
    }
}

} // namespace lowSampleRateFilesTest

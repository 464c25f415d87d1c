// Audio files from outside opened so that reading them always ends: damaged and hostile
// headers are refused with the reason before any audio is read, a header never counts more
// frames than the file holds, the reader is the one the file's name or signature gives, and an
// Ogg file reaches libvorbisfile only when libvorbis can decode it to its end.

#include "framework/AudioFileOpener.h"

#include "support/HostileAudioFiles.h"
#include "support/HostileOggFiles.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>

namespace audioFileOpenerTest
{
namespace hostile = lumenara::test::hostile;
namespace hostileOgg = lumenara::test::hostileOgg;

namespace
{
    /** Writes the case's file and opens it: refused with the case's reason, or opened with
        its frames counted. The file, when it opened. */
    juce::File openCase (const juce::File& folder, const hostile::Case& c, AudioFileOpener::Opened& opened)
    {
        const auto file = hostile::write (folder.getChildFile (c.fileName), c.bytes);
        const auto result = AudioFileOpener::open (file, opened);

        if (c.refusal != nullptr)
        {
            EXPECT_TRUE (result.failed()) << c.fileName;
            EXPECT_TRUE (result.getErrorMessage().startsWith (file.getFullPathName() + ": ")
                         && result.getErrorMessage().contains (c.refusal)) << c.fileName << ": " << result.getErrorMessage();
            return {};
        }

        EXPECT_TRUE (result.wasOk()) << c.fileName << ": " << result.getErrorMessage();
        EXPECT_EQ (opened.frames, c.frames) << c.fileName;
        return result.wasOk() && opened.frames == c.frames ? file : juce::File();
    }
}

TEST (AudioFileOpener, DamagedFilesAreRefusedWithTheReasonAndClaimsAreCutToWhatIsThere)
{
    const auto folder = lumenara::test::makeTempFolder ("opener");

    for (const auto& c : hostile::damagedAudioFiles())
    {
        AudioFileOpener::Opened opened;
        openCase (folder, c, opened);
    }
}

TEST (AudioFileOpener, OggFilesLibvorbisWouldFailOnAreRefusedAndSoundOnesDecodeAsBefore)
{
    // Refused before libvorbisfile is handed them: a codebook it cannot build (which it used to
    // decode with on the next read and divide by zero), parts of a chained file it would fail
    // on while leaving what it collected allocated, and parts JUCE's reader would read past
    // libvorbis's buffers or play at the wrong speed. Sound files, chained ones too, decode to
    // the very samples JUCE's reader gives for them alone.
    const auto folder = lumenara::test::makeTempFolder ("opener-ogg");

    for (const auto& c : hostileOgg::damagedOggFiles())
    {
        AudioFileOpener::Opened opened;
        const auto file = openCase (folder, c, opened);
        if (file == juce::File())
            continue;

        juce::OggVorbisAudioFormat ogg;
        std::unique_ptr<juce::AudioFormatReader> alone (ogg.createReaderFor (new juce::FileInputStream (file), true));
        ASSERT_NE (alone, nullptr);

        juce::AudioBuffer<float> opener (2, (int) c.frames), expected (2, (int) c.frames);
        opened.reader->read (&opener, 0, (int) c.frames, 0, true, true);
        alone->read (&expected, 0, (int) c.frames, 0, true, true);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (opener.getReadPointer (ch), expected.getReadPointer (ch), sizeof (float) * (size_t) c.frames), 0) << c.fileName;
    }
}

TEST (AudioFileOpener, APipeIsRefusedBeforeItIsOpened)
{
    // open() on a pipe nobody writes to would never return.
    const auto pipe = lumenara::test::makeTempFolder ("opener-pipe").getChildFile ("clip.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    AudioFileOpener::Opened opened;
    const auto result = AudioFileOpener::open (pipe, opened);
    EXPECT_TRUE (result.failed() && result.getErrorMessage().contains ("not a regular file")) << result.getErrorMessage();
}

TEST (AudioFileOpener, AFlacFileCountsOnlyTheFramesItsAudioHolds)
{
    const auto folder = lumenara::test::makeTempFolder ("opener-flac");
    const auto file = folder.getChildFile ("tone.flac");

    {
        juce::AudioBuffer<float> audio (1, 4800);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (0, i, 0.5f * std::sin (0.05f * (float) i));

        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    AudioFileOpener::Opened opened;
    ASSERT_TRUE (AudioFileOpener::open (file, opened).wasOk());
    EXPECT_EQ (opened.frames, 4800);

    // The same audio under a STREAMINFO that claims 2^32 - 1 frames.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto total = (juce::uint32) 0xffffffffu;
    for (int i = 0; i < 4; ++i)
        static_cast<juce::uint8*> (bytes.getData())[22 + i] = (juce::uint8) (total >> (24 - 8 * i));

    const auto claiming = hostile::write (folder.getChildFile ("claiming.flac"), bytes);
    ASSERT_TRUE (AudioFileOpener::open (claiming, opened).wasOk());
    EXPECT_GT (opened.reader->lengthInSamples, (juce::int64) 1 << 31);
    EXPECT_EQ (opened.frames, 4800);
}
TEST (AudioFileOpener, DamagedHeadersAreRefusedOrReadWithinWhatTheFileHolds)
{
    // Good files of each uncompressed kind with random damage, most of it in the header: each
    // is refused, or opens and reads every frame it counts without reading past the file.
    const auto folder = lumenara::test::makeTempFolder ("opener-fuzz");
    hostile::Wav stereo;
    stereo.channels = 2;
    stereo.frames = 400;
    const juce::MemoryBlock seeds[] { hostile::wav (stereo), hostile::aiff (44100.0, 2), hostile::rf64 (300, 256) };
    const char* names[] { "seed.wav", "seed.aiff", "seed.wav" };

    juce::Random random (52);
    for (int round = 0; round < 300; ++round)
    {
        const auto which = round % 3;
        auto bytes = seeds[which];
        for (int damage = 1 + random.nextInt (4); --damage >= 0;)
        {
            const auto at = (size_t) random.nextInt ((int) juce::jmin ((size_t) 64, bytes.getSize()));
            const juce::uint8 values[] { 0, 1, 0x7f, 0x80, 0xff, (juce::uint8) random.nextInt (256) };
            bytes[at] = (char) values[random.nextInt (6)];
        }

        const auto file = hostile::write (folder.getChildFile (names[which]), bytes);
        AudioFileOpener::Opened opened;
        if (AudioFileOpener::open (file, opened).failed())
            continue;

        ASSERT_LE (opened.frames, file.getSize()) << round;
        juce::AudioBuffer<float> audio (2, (int) opened.frames);
        opened.reader->read (&audio, 0, (int) opened.frames, 0, true, true);
    }
}
} // namespace audioFileOpenerTest

// MP3 files opened through the opener and read by libmpg123: gapless to the very frame, the
// tone where it was, reads anywhere that give what a decode from the start gives, and damaged
// or disguised files read as what they really hold or refused with what they are, and files
// joined, cut or put behind junk by common tools read from their first frame to their end.

#include "framework/AudioFileOpener.h"
#include "framework/MpegAudioSignature.h"

#include "support/AllocationCount.h"
#include "support/HostileAudioFiles.h"
#include "support/Mp3Files.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace mp3AudioFormatTest
{
namespace hostile = lumenara::test::hostile;
namespace mp3 = lumenara::test::mp3;

namespace
{
    class Mp3File : public ::testing::TestWithParam<mp3::Sound>
    {
    protected:
        static juce::AudioBuffer<float> readWhole (juce::AudioFormatReader& reader, juce::int64 frames)
        {
            juce::AudioBuffer<float> audio ((int) reader.numChannels, (int) frames);
            EXPECT_TRUE (reader.read (&audio, 0, (int) frames, 0, true, true));
            return audio;
        }

        juce::File folder = lumenara::test::makeTempFolder ("mp3-format");
    };

    float rmsOf (const juce::AudioBuffer<float>& audio, int start, int count)
    {
        return audio.getRMSLevel (0, start, count);
    }

    /** Opens a file of a table's row: true when it is opened to be read, false when it is
        refused (and the refusal is checked, or it is reported as a failure when none was
        expected). */
    bool opensToRead (const juce::File& file, const char* refusal, AudioFileOpener::Opened& opened)
    {
        const auto result = AudioFileOpener::open (file, opened);

        if (refusal != nullptr)
            EXPECT_TRUE (result.failed() && result.getErrorMessage() == file.getFullPathName() + ": " + refusal)
                << file.getFileName() << ": " << result.getErrorMessage();
        else
            EXPECT_TRUE (result.wasOk()) << file.getFileName() << ": " << result.getErrorMessage();

        return refusal == nullptr && result.wasOk();
    }
}

TEST_P (Mp3File, ReadsItsToneForExactlyItsLength)
{
    const auto& sound = GetParam();
    const auto file = mp3::encode (folder, sound);

    AudioFileOpener::Opened opened;
    const auto result = AudioFileOpener::open (file, opened);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    // The encoder's delay and padding are gone: 2.000 s of tone are 2.000 s of frames.
    auto& reader = *opened.reader;
    EXPECT_EQ (opened.frames, sound.frames());
    EXPECT_EQ (reader.lengthInSamples, sound.frames());
    EXPECT_EQ (reader.sampleRate, sound.rate);
    EXPECT_EQ ((int) reader.numChannels, sound.channels);

    const auto audio = readWhole (reader, opened.frames);
    const auto n = audio.getNumSamples();
    for (int c = 0; c < sound.channels; ++c)
        EXPECT_NEAR (mp3::centsOff (mp3::frequencyOf (audio, c, n / 4, n / 2, sound.rate), sound.hzOfChannel (c)), 0.0, 10.0) << c;

    // The tone starts with the first frame and lasts to the last (the delay a decoder adds
    // would be a silent start, the padding a silent end).
    const auto steady = rmsOf (audio, n / 4, n / 2);
    const auto edge = (int) (0.005 * sound.rate);
    EXPECT_NEAR (steady, 0.35f, 0.03f);
    EXPECT_GT (rmsOf (audio, 0, edge), 0.5f * steady);
    EXPECT_GT (rmsOf (audio, n - edge, edge), 0.5f * steady);

    // A format manager with the opener's formats (the waveform views) reads it by its name.
    juce::AudioFormatManager formats;
    AudioFileOpener::registerFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> viewed (formats.createReaderFor (file));
    ASSERT_NE (viewed, nullptr);
    EXPECT_EQ (viewed->lengthInSamples, sound.frames());
}

TEST_P (Mp3File, AReadAnywhereGivesWhatADecodeFromTheStartGivesAndAllocatesNothing)
{
    // As a sampler's pages and a clip's blocks read: forward, back, a little ahead, across the
    // end. A layer III frame takes its data partly from the frames before it, so a read that
    // started decoding at the frame it wants would give other samples there (by up to 0.4 for
    // the MPEG-2 file). The filter bank may round the last bit of a float another way after a
    // new start, so samples agree within 1e-6, not to the bit.
    const auto& sound = GetParam();
    const auto file = mp3::encode (folder, sound);

    AudioFileOpener::Opened straight, jumping;
    ASSERT_TRUE (AudioFileOpener::open (file, straight).wasOk());
    ASSERT_TRUE (AudioFileOpener::open (file, jumping).wasOk());
    const auto frames = (int) straight.frames;
    const auto expected = readWhole (*straight.reader, frames);

    juce::Random random (82);
    juce::AudioBuffer<float> block (sound.channels, 5000);
    int start = frames / 2;

    for (int read = 0; read < 60; ++read)
    {
        const auto length = 1 + random.nextInt (block.getNumSamples() - 1);
        const int moves[] { random.nextInt (frames), start + random.nextInt (3000), start - 1 - random.nextInt (3000), frames - length / 2 };
        start = juce::jlimit (0, frames - 1, moves[read % 4]);

        block.clear();
        {
            // Reads decode into memory taken when the reader was made: like the audio
            // thread's reads of any file, they allocate nothing.
            lumenara::test::ScopedAllocationCount allocations;
            jumping.reader->read (&block, 0, length, start, true, true);
            if (lumenara::test::ScopedAllocationCount::isAvailable())
                ASSERT_EQ (allocations.get(), 0) << "a read of " << length << " from " << start;
        }

        const auto inFile = juce::jmin (length, frames - start);
        for (int c = 0; c < sound.channels; ++c)
        {
            float worst = 0.0f;
            for (int i = 0; i < inFile; ++i)
                worst = juce::jmax (worst, std::abs (block.getSample (c, i) - expected.getSample (c, start + i)));

            ASSERT_LE (worst, 1.0e-6f) << "a read of " << length << " from " << start;
            EXPECT_EQ (block.getMagnitude (c, inFile, length - inFile), 0.0f) << "past the end";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Encoded, Mp3File, ::testing::ValuesIn (mp3::soundFiles()),
                          [] (const auto& info) { return mp3::testNameOf (info.param); });

TEST (Mp3Files, LayersOneAndTwoAndFreeFormatPlayAsLibmpg123PlaysThem)
{
    const auto folder = lumenara::test::makeTempFolder ("mp3-layers");

    // A hundred silent frames (nothing allocated to any band) at 48 kHz and 192 kbit/s in
    // stereo: 384 samples a frame in layer I, 1152 in layer II. An ".mp2" name no format
    // claims: it is read by its content. The free-format frames of layer III (no side
    // information, so silence) carry the padding byte, which is all their header says of
    // their length, as a stream cut at a padded frame begins.
    const auto silentFrames = [] (const std::array<juce::uint8, 4>& header, int frameBytes)
    {
        juce::MemoryBlock bytes ((size_t) (100 * frameBytes), true);
        for (int f = 0; f < 100; ++f)
            bytes.copyFrom (header.data(), f * frameBytes, header.size());
        return bytes;
    };

    mp3::Sound freeFormat { "free-format.mp3", 44100.0, 2, "--freeformat -b 400" };
    const struct { juce::File file; juce::int64 frames; } cases[] {
        { hostile::write (folder.getChildFile ("layer-1.mp3"), silentFrames ({ 0xff, 0xff, 0x64, 0x00 }, 192)), 100 * 384 },
        { hostile::write (folder.getChildFile ("layer-2.mp2"), silentFrames ({ 0xff, 0xfd, 0xa4, 0x00 }, 576)), 100 * 1152 },
        { mp3::encode (folder, freeFormat), freeFormat.frames() },
        { hostile::write (folder.getChildFile ("free-format-padded.mp3"), silentFrames ({ 0xff, 0xfb, 0x02, 0x00 }, 1307)), 100 * 1152 },
    };

    for (const auto& c : cases)
    {
        AudioFileOpener::Opened opened;
        const auto result = AudioFileOpener::open (c.file, opened);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_EQ (opened.frames, c.frames) << c.file.getFileName();
        EXPECT_EQ (opened.reader->numChannels, 2u) << c.file.getFileName();

        juce::AudioBuffer<float> audio (2, (int) opened.frames);
        EXPECT_TRUE (opened.reader->read (&audio, 0, (int) opened.frames, 0, true, true)) << c.file.getFileName();
    }
}

TEST (Mp3Files, DamagedAndDisguisedOnesReadAsWhatTheyHoldOrAreRefusedWithWhatTheyAre)
{
    const auto folder = lumenara::test::makeTempFolder ("mp3-damaged");
    const auto sound = mp3::soundFiles().front();
    juce::MemoryBlock good;
    ASSERT_TRUE (mp3::encode (folder, sound).loadFileAsData (good));

    // The Info header's frame count, after the first frame's header and side information.
    const auto* bytes = static_cast<const char*> (good.getData());
    const auto info = (size_t) (std::search (bytes, bytes + good.getSize(), "Info", "Info" + 4) - bytes);
    ASSERT_LT (info, (size_t) 64);
    auto claimingBillions = good;
    for (int i = 0; i < 4; ++i)
        claimingBillions[info + 8 + (size_t) i] = (char) (0xb2d05e00u >> (24 - 8 * i));   // three billion frames

    // An APEv2 tag (header, one item, footer) and an ID3v1 tag after the audio.
    auto tagsAtTheEnd = good;
    {
        juce::MemoryOutputStream ape;
        for (const auto flags : { 0xa0000000u, 0x80000000u })
        {
            ape.write ("APETAGEX", 8);
            for (const auto field : { 2000u, 32u + 19u, 1u, flags, 0u, 0u })
                ape.writeInt ((int) field);

            if (flags == 0xa0000000u)
                ape.write ("\x05\0\0\0\0\0\0\0Title\0tones", 19);
        }

        tagsAtTheEnd.append (ape.getData(), ape.getDataSize());
        tagsAtTheEnd.append (("TAG" + juce::String::repeatedString ("x", 125)).toRawUTF8(), 128);
    }

    juce::MemoryBlock tagAlone;
    tagAlone.append ("ID3\x04\0\0\0\0\0\x20", 10);
    tagAlone.append (juce::String::repeatedString ("tag ", 8).toRawUTF8(), 32);

    const struct { const char* name; juce::MemoryBlock bytes; const char* refusal; juce::int64 atLeast, atMost; } cases[] {
        // The count is the frames the file holds, not the billions its header claims.
        { "claiming-billions.mp3", claimingBillions, nullptr, sound.frames(), sound.frames() + 4608 },
        // A download cut off halfway: half the frames, each read whole.
        { "cut-off.mp3", juce::MemoryBlock (good.getData(), good.getSize() / 2), nullptr, sound.frames() / 2 - 4608, sound.frames() / 2 + 4608 },
        // Tags after the audio are not taken for frames.
        { "tags-at-the-end.mp3", tagsAtTheEnd, nullptr, sound.frames(), sound.frames() },
        // MPEG audio is known by its content under another name, or none.
        { "mp3-data.wav", good, nullptr, sound.frames(), sound.frames() },
        { "mp3-data", good, nullptr, sound.frames(), sound.frames() },
        { "tag-alone.mp3", tagAlone, "is an MP3 file in which libmpg123 finds no audio frame it can decode", 0, 0 },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        AudioFileOpener::Opened opened;
        if (! opensToRead (file, c.refusal, opened))
            continue;

        EXPECT_GE (opened.frames, c.atLeast) << c.name;
        EXPECT_LE (opened.frames, c.atMost) << c.name;

        // Every frame counted is decoded.
        juce::AudioBuffer<float> audio ((int) opened.reader->numChannels, (int) opened.frames);
        EXPECT_TRUE (opened.reader->read (&audio, 0, (int) opened.frames, 0, true, true)) << c.name;
        EXPECT_GT (audio.getRMSLevel (0, 0, (int) opened.frames), 0.2f) << c.name;
    }
}
TEST (Mp3Files, JoinedCapturedAndPrefixedOnesReadFromTheirFirstFrameToTheEndOfTheirLast)
{
    // Files as tools leave them: parts joined by cat (podcasts, audiobooks), a stream capture
    // that begins inside a frame, an MP3 behind a run of zero bytes; and files only named
    // MP3, which hold no run of frames however far into them one looks.
    const auto folder = lumenara::test::makeTempFolder ("mp3-shapes");
    const mp3::Sound low { "low.mp3", 44100.0, 2, "-b 128 -m s" };
    const mp3::Sound high { "high.mp3", 44100.0, 2, "-b 128 -m s", false, 2.0, 660.0 };
    const mp3::Sound highMono { "high-mono.mp3", 44100.0, 1, "-b 64 -m m", false, 2.0, 660.0 };
    const mp3::Sound highAtHalfRate { "high-22k.mp3", 22050.0, 2, "-b 64 -m s", false, 2.0, 660.0 };
    const mp3::Sound tenMilliseconds { "ten-milliseconds.mp3", 44100.0, 2, "-b 128 -m s", false, 0.01 };
    juce::MemoryBlock lowBytes, shortBytes;
    ASSERT_TRUE (mp3::encode (folder, low).loadFileAsData (lowBytes));
    ASSERT_TRUE (mp3::encode (folder, tenMilliseconds).loadFileAsData (shortBytes));

    const auto lowThen = [&] (const mp3::Sound& next)
    {
        auto bytes = lowBytes;
        juce::MemoryBlock nextBytes;
        EXPECT_TRUE (mp3::encode (folder, next).loadFileAsData (nextBytes));
        bytes.append (nextBytes.getData(), nextBytes.getSize());
        return bytes;
    };

    // Twenty silent frames (no bits allocated) of MPEG-2 layer II, stereo at 22.05 kHz, of 1152
    // samples each, behind a part of layer III frames of 576 at the same rate, with its Info
    // header and without: frames longer than the first part's, which libmpg123 would decode
    // past the end of the space it holds for one frame after a seek.
    const mp3::Sound halfRateUntagged { "high-22k-untagged.mp3", 22050.0, 2, "-b 64 -m s -t", false, 2.0, 660.0 };
    const auto thenLayerTwo = [&] (const mp3::Sound& first)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (mp3::encode (folder, first).loadFileAsData (bytes));
        for (int i = 0; i < 20; ++i)
        {
            juce::MemoryBlock frame (417, true);
            frame.copyFrom ("\xff\xf5\x80\x00", 0, 4);
            bytes.append (frame.getData(), frame.getSize());
        }
        return bytes;
    };

    // 1000 bytes in: the middle of the third frame of 417 bytes.
    const juce::MemoryBlock captured (lowBytes.begin() + 1000, lowBytes.getSize() - 1000);

    juce::MemoryBlock behindZeros (512, true);
    behindZeros.append (lowBytes.getData(), lowBytes.getSize());

    // Noise with frame headers in it: two in a row (the second where the first's 417 bytes
    // end), and lone ones.
    auto syncsInJunk = hostile::noise (8192, 5);
    for (const auto at : { 100, 517, 3000, 5000 })
        syncsInJunk.copyFrom ("\xff\xfb\x90\x44", at, 4);
    syncsInJunk[934] = 0;

    const auto notMp3 = "is named as an MP3 file but begins with neither an ID3v2 tag nor an MPEG audio frame";
    const auto bothParts = 2 * low.frames();
    const auto lowFrames = low.frames();
    const auto capturedFrames = (juce::int64) ((double) lowFrames * (double) captured.getSize() / (double) lowBytes.getSize());

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* refusal;
        juce::int64 atLeast, atMost;
        double headHz, tailHz;
    } cases[] {
        // Each part's encoder delay and padding may stay, but every part is read whole, in the
        // first part's channels.
        { "joined.mp3", lowThen (high), nullptr, bothParts, bothParts + 4 * 1152, 440.0, 660.0 },
        { "joined-mono.mp3", lowThen (highMono), nullptr, bothParts, bothParts + 4 * 1152, 440.0, 660.0 },
        // A part at another rate cannot be read at the first's: the first part alone, gapless.
        { "joined-at-two-rates.mp3", lowThen (highAtHalfRate), nullptr, lowFrames, lowFrames, 440.0, 440.0 },
        // Frames of another layer at the same rate: the first part alone (with its encoder's
        // delay and padding where no Info header gives them).
        { "joined-layers.mp3", thenLayerTwo (highAtHalfRate), nullptr, highAtHalfRate.frames(), highAtHalfRate.frames(), 0.0, 0.0 },
        { "layers.mp3", thenLayerTwo (halfRateUntagged), nullptr, halfRateUntagged.frames(), halfRateUntagged.frames() + 4 * 1152, 0.0, 0.0 },
        // From the first whole frame: the Info header is cut off, and with it the gaps.
        { "captured.mp3", captured, nullptr, capturedFrames - 2304, capturedFrames + 2304, 440.0, 440.0 },
        // From the Info header that follows the zeros: gapless, as the file alone.
        { "behind-zeros.mp3", behindZeros, nullptr, lowFrames, lowFrames, 440.0, 440.0 },
        // Three frames at the start of the file: as long as its audio.
        { "ten-milliseconds.mp3", shortBytes, nullptr, tenMilliseconds.frames(), tenMilliseconds.frames(), 0.0, 0.0 },
        { "error-page.mp3", hostile::webPage(), "is a web page (HTML), not audio: what a download answered by an error page holds", 0, 0, 0.0, 0.0 },
        { "noise.mp3", hostile::noise (MpegAudioSignature::searchedBytes + 8192, 4), notMp3, 0, 0, 0.0, 0.0 },
        { "syncs-in-junk.mp3", syncsInJunk, notMp3, 0, 0, 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        const auto file = hostile::write (folder.getChildFile (c.name), c.bytes);

        AudioFileOpener::Opened opened, jumping;
        if (! opensToRead (file, c.refusal, opened))
            continue;

        EXPECT_GE (opened.frames, c.atLeast) << c.name;
        EXPECT_LE (opened.frames, c.atMost) << c.name;
        EXPECT_EQ (opened.reader->numChannels, 2u) << c.name;

        const auto n = (int) opened.frames;
        juce::AudioBuffer<float> audio (2, n);
        ASSERT_TRUE (opened.reader->read (&audio, 0, n, 0, true, true)) << c.name;

        if (c.headHz <= 0.0)
            continue;

        // The first part's tone a quarter second in, the last part's a quarter second before
        // the end (past any padding).
        const auto span = (int) (0.25 * low.rate);
        EXPECT_NEAR (mp3::centsOff (mp3::frequencyOf (audio, 0, span, span, low.rate), c.headHz), 0.0, 10.0) << c.name;
        EXPECT_NEAR (mp3::centsOff (mp3::frequencyOf (audio, 0, n - 2 * span, span, low.rate), c.tailHz), 0.0, 10.0) << c.name;

        // A read that jumps gives what the decode from the start gave, in each part, and
        // allocates nothing where the parts change.
        ASSERT_TRUE (AudioFileOpener::open (file, jumping).wasOk()) << c.name;
        juce::AudioBuffer<float> block (2, 4096);
        for (const auto start : { n - 8192, n / 8, n / 2 - 3000 })
        {
            {
                lumenara::test::ScopedAllocationCount allocations;
                ASSERT_TRUE (jumping.reader->read (&block, 0, block.getNumSamples(), start, true, true)) << c.name;
                if (lumenara::test::ScopedAllocationCount::isAvailable())
                    EXPECT_EQ (allocations.get(), 0) << c.name << ": a read from " << start;
            }

            float worst = 0.0f;
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    worst = juce::jmax (worst, std::abs (block.getSample (channel, i) - audio.getSample (channel, start + i)));

            EXPECT_LE (worst, 1.0e-6f) << c.name << ": a read from " << start;
        }
    }
}
} // namespace mp3AudioFormatTest

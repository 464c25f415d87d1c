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
#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

    /** A chunk of a RIFF or AIFF file; one of odd size is padded unless told. */
    struct Chunk
    {
        const char* id;
        juce::MemoryBlock content;
        bool padded = true;
        juce::int64 claimed = -1;   // the size field; -1 for the content's size
    };

    /** A RIFF (little-endian) or FORM (big-endian) file of the chunks, after its form type. */
    juce::MemoryBlock container (const char* form, const std::vector<Chunk>& chunks)
    {
        const auto bigEndian = std::strncmp (form, "AIF", 3) == 0;
        const auto writeSize = [bigEndian] (juce::OutputStream& out, juce::int64 size)
        {
            if (bigEndian) out.writeIntBigEndian ((int) size); else out.writeInt ((int) size);
        };

        juce::MemoryOutputStream body;
        body.write (form, 4);

        for (const auto& c : chunks)
        {
            body.write (c.id, 4);
            writeSize (body, c.claimed >= 0 ? c.claimed : (juce::int64) c.content.getSize());
            body << c.content;
            if (c.padded && c.content.getSize() % 2 != 0)
                body.writeByte (0);
        }

        juce::MemoryOutputStream file;
        file.write (bigEndian ? "FORM" : "RIFF", 4);
        writeSize (file, (juce::int64) body.getDataSize());
        file << body.getMemoryBlock();
        return file.getMemoryBlock();
    }

    /** A WAV format chunk; an extensible one (40 bytes) when subFormat names its sub-format tag. */
    juce::MemoryBlock fmt (int tag, int channels, int bits, int subFormat = -1)
    {
        juce::MemoryOutputStream out;
        const auto blockAlign = juce::jmax (1, channels * bits / 8);
        out.writeShort ((short) (subFormat >= 0 ? 0xfffe : tag));
        out.writeShort ((short) channels);
        out.writeInt (48000);
        out.writeInt (48000 * blockAlign);
        out.writeShort ((short) blockAlign);
        out.writeShort ((short) bits);

        if (subFormat >= 0)
        {
            const juce::uint8 guidEnd[] { 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
            out.writeShort (22);
            out.writeShort ((short) bits);
            out.writeInt (channels == 2 ? 3 : 4);   // front left and right, or front centre
            out.writeShort ((short) subFormat);
            out.write (guidEnd, sizeof (guidEnd));
        }

        return out.getMemoryBlock();
    }

    /** A COMM chunk of 48 kHz audio: an AIFC one of that compression type, or an AIFF one
        when there is none. */
    juce::MemoryBlock comm (int channels, int frames, int bits, const char* compression)
    {
        juce::MemoryOutputStream out;
        out.writeShortBigEndian ((short) channels);
        out.writeIntBigEndian (frames);
        out.writeShortBigEndian ((short) bits);
        hostile::writeExtended (out, 48000.0);

        if (compression != nullptr)
        {
            out.write (compression, 4);
            out.writeShort (0);   // an empty name, padded to an even size
        }

        return out.getMemoryBlock();
    }

    /** An AIFF sound data chunk of silent mono frames: its offset and block size, then the frames. */
    juce::MemoryBlock soundData (int frames, int bits)
    {
        return juce::MemoryBlock (8 + (size_t) (frames * bits / 8), true);
    }

    struct Marker
    {
        int identifier;
        juce::uint32 frame;
        const char* name;
    };

    /** An AIFF MARK chunk of the markers, each name a Pascal string padded to an even size. */
    juce::MemoryBlock markers (std::initializer_list<Marker> list)
    {
        juce::MemoryOutputStream out;
        out.writeShortBigEndian ((short) list.size());

        for (const auto& m : list)
        {
            const auto length = std::strlen (m.name);
            out.writeShortBigEndian ((short) m.identifier);
            out.writeIntBigEndian ((int) m.frame);
            out.writeByte ((char) length);
            out.write (m.name, length);
            if (length % 2 == 0)
                out.writeByte (0);
        }

        return out.getMemoryBlock();
    }

    /** An AIFF INST chunk whose sustain loop plays in that mode (0 none, 1 forward, 2 forward
        and backward) from one marker to the other; no release loop. */
    juce::MemoryBlock instrument (int playMode, int startMarker, int endMarker)
    {
        juce::MemoryOutputStream out;
        const juce::uint8 notesAndVelocities[] { 60, 0, 0, 127, 1, 127 };
        out.write (notesAndVelocities, sizeof (notesAndVelocities));
        out.writeShortBigEndian (0);   // gain
        for (const auto value : { playMode, startMarker, endMarker, 0, 0, 0 })
            out.writeShortBigEndian ((short) value);
        return out.getMemoryBlock();
    }

    /** A WAV sampler chunk of forward loops (first and last frame of each): 36 bytes and 24 a loop. */
    juce::MemoryBlock sampler (std::initializer_list<std::pair<juce::uint32, juce::uint32>> loops)
    {
        juce::MemoryOutputStream out;
        for (const auto value : { 0, 0, 1000000000 / 48000, 60, 0, 0, 0, (int) loops.size(), 0 })
            out.writeInt (value);

        for (const auto& [first, last] : loops)
            for (const auto value : { 0u, 0u, first, last, 0u, 0u })
                out.writeInt ((int) value);

        return out.getMemoryBlock();
    }

    /** Sample i of channel ch of the 64-bit float files: values a float keeps exactly. */
    double float64Sample (int i, int ch) noexcept
    {
        return (ch == 0 ? 1.0 : -1.0) * (double) ((i * 37) % 64 - 32) / 64.0;
    }

    /** Stereo frames of float64Sample, little- or big-endian; an AIFF sound chunk's offset and
        block size first when told. */
    juce::MemoryBlock float64Frames (int frames, bool bigEndian, bool soundChunk)
    {
        juce::MemoryOutputStream out;
        if (soundChunk)
            out.writeInt64 (0);

        for (int i = 0; i < frames; ++i)
            for (int ch = 0; ch < 2; ++ch)
                if (bigEndian) out.writeDoubleBigEndian (float64Sample (i, ch)); else out.writeDouble (float64Sample (i, ch));

        return out.getMemoryBlock();
    }

    juce::MemoryBlock bytesOf (const char* text) { return { text, std::strlen (text) }; }

    /** Whether the call returns in a child process, where a crash ends only the child. */
    bool survives (const std::function<void()>& call)
    {
        const auto child = ::fork();
        if (child == 0)
        {
            call();
            ::_exit (0);
        }

        int status = 0;
        return child > 0 && ::waitpid (child, &status, 0) == child && WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }

    /** Keeps the lines written to JUCE's log while it lives. */
    struct LogLines final : juce::Logger
    {
        LogLines()  { juce::Logger::setCurrentLogger (this); }
        ~LogLines() override { juce::Logger::setCurrentLogger (nullptr); }
        void logMessage (const juce::String& message) override { lines.add (message); }
        juce::StringArray lines;
    };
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

TEST (AudioFileOpener, FilesCommonToolsWriteAreReadAndAudioThatIsNotReadIsNamed)
{
    // Each shape as a common tool (or a fuzzer) writes it: read with its frames, samples and
    // text as the file holds them, or refused with what it holds. None makes a read crash or
    // step past what the file holds.
    const auto folder = lumenara::test::makeTempFolder ("opener-tools");

    // A mono FLAC whose STREAMINFO says stereo (the channel bits of byte 20 changed).
    juce::MemoryBlock lyingFlac;
    {
        juce::MemoryOutputStream* out = new juce::MemoryOutputStream (lyingFlac, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::FlacAudioFormat().createWriterFor (out, 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> tone (1, 20000);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.5f * std::sin (0.01f * (float) i));
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }
    lyingFlac[20] = (char) ((lyingFlac[20] & ~0x0e) | (1 << 1));

    // A Python wave module file: 8-bit mono with an odd frame count and no pad byte, then a
    // tag a tagger appended.
    juce::MemoryBlock oddData (63), title ("INFOINAM\x06\0\0\0Title\0", 18);
    for (size_t i = 0; i < oddData.getSize(); ++i)
        oddData[i] = (char) (128 + i);

    const auto latin1Notes = bytesOf ("<BWFXML><ASWG><notes>Caf\xe9 \xac\xc1\xc3\xd0</notes></ASWG></BWFXML>");
    const auto pcm = [] (int frames) { return juce::MemoryBlock ((size_t) frames * 2, true); };
    const auto mu = juce::String::fromUTF8 ("\xce\xbc-law");

    const struct
    {
        const char* fileName;
        juce::MemoryBlock bytes;
        juce::String refusal;          // empty: read
        juce::int64 frames = 0;
        bool float64 = false;          // samples are float64Sample's
        juce::String logged = {};      // what the log says of it
        juce::String key = {}, value = {};   // metadata the reader gives
    } cases[] {
        { "lying-streaminfo.flac", lyingFlac, "is a FLAC file whose frames" },
        { "latin-1-ixml-tail.wav", container ("WAVE", { { "fmt ", fmt (1, 1, 16) }, { "iXML", latin1Notes }, { "data", pcm (64) } }),
          {}, 64, false, {}, juce::WavAudioFormat::aswgNotes, juce::String::fromUTF8 ("Caf\xc3\xa9 \xc2\xac\xc3\x81\xc3\x83\xc3\x90") },
        { "python-wave-then-tag.wav", container ("WAVE", { { "fmt ", fmt (1, 1, 8) }, { "data", oddData, false }, { "LIST", title } }),
          {}, 63, false, {}, "INAM", "Title" },
        { "damaged-tag-after-audio.wav", container ("WAVE", { { "fmt ", fmt (1, 1, 16) }, { "data", pcm (64) }, { "LIST", title, true, 0x7ffffff0 } }),
          {}, 64, false, "\"LIST\" chunk of 2147483632 bytes, more than the file holds, after the audio" },
        { "damaged-markers-after-audio.aiff", container ("AIFF", { { "COMM", comm (1, 64, 16, "NONE") }, { "SSND", juce::MemoryBlock (8 + 128, true) },
                                                                   { "MARK", hostile::countAlone (0xffff) } }),
          {}, 64, false, "\"MARK\" chunk of 2 bytes that claims 65535 markers, after the audio" },
        { "float64.wav", container ("WAVE", { { "fmt ", fmt (3, 2, 64) }, { "data", float64Frames (3000, false, false) } }), {}, 3000, true },
        { "float64-extensible.wav", container ("WAVE", { { "fmt ", fmt (0, 2, 64, 3) }, { "data", float64Frames (3000, false, false) } }), {}, 3000, true },
        { "fl64.aifc", container ("AIFC", { { "COMM", comm (2, 3000, 64, "fl64") }, { "SSND", float64Frames (3000, true, true) } }), {}, 3000, true },
        { "FL64.aifc", container ("AIFC", { { "COMM", comm (2, 3000, 64, "FL64") }, { "SSND", float64Frames (3000, true, true) } }), {}, 3000, true },
        { "mu-law.wav", container ("WAVE", { { "fmt ", fmt (7, 1, 8) }, { "data", pcm (32) } }), "holds " + mu + " audio, which is not read" },
        { "mu-law-extensible.wav", container ("WAVE", { { "fmt ", fmt (0, 1, 8, 7) }, { "data", pcm (32) } }), "holds " + mu + " audio, which is not read" },
        { "a-law.wav", container ("WAVE", { { "fmt ", fmt (6, 1, 8) }, { "data", pcm (32) } }), "holds A-law audio, which is not read" },
        { "ms-adpcm.wav", container ("WAVE", { { "fmt ", fmt (2, 1, 4) }, { "data", pcm (32) } }), "holds Microsoft ADPCM audio, which is not read" },
        { "ima-adpcm.wav", container ("WAVE", { { "fmt ", fmt (0x11, 1, 4) }, { "data", pcm (32) } }), "holds IMA ADPCM audio, which is not read" },
    };

    for (const auto& c : cases)
    {
        const auto file = hostile::write (folder.getChildFile (c.fileName), c.bytes);
        LogLines log;
        AudioFileOpener::Opened opened;
        const auto result = AudioFileOpener::open (file, opened);

        if (c.refusal.isNotEmpty())
        {
            EXPECT_TRUE (result.failed() && result.getErrorMessage().contains (c.refusal)) << c.fileName << ": " << result.getErrorMessage();
            if (result.failed())
                continue;
        }
        else
        {
            EXPECT_TRUE (result.wasOk()) << c.fileName << ": " << result.getErrorMessage();
            EXPECT_EQ (opened.frames, c.frames) << c.fileName;
            if (result.failed())
                continue;
        }

        // Every frame, then from the middle on, as a player that starts anywhere reads them.
        auto& reader = *opened.reader;
        const auto frames = (int) opened.frames;
        const auto read = survives ([&] {
            juce::AudioBuffer<float> audio ((int) reader.numChannels, frames);
            reader.read (&audio, 0, frames, 0, true, true);
            reader.read (&audio, 0, frames / 2, frames / 3, true, true);
        });

        if (! read)
        {
            ADD_FAILURE() << c.fileName << ": a read crashed";
            continue;
        }

        if (c.float64)
        {
            ASSERT_EQ (reader.numChannels, 2u) << c.fileName;
            EXPECT_EQ (reader.sampleRate, 48000.0) << c.fileName;
            juce::AudioBuffer<float> audio (2, frames), middle (2, 100);
            EXPECT_TRUE (reader.read (&audio, 0, frames, 0, true, true)) << c.fileName;
            EXPECT_TRUE (reader.read (&middle, 0, 100, 1234, true, true)) << c.fileName;
            for (int ch = 0; ch < 2; ++ch)
            {
                for (int i = 0; i < frames; ++i)
                    ASSERT_EQ (audio.getSample (ch, i), (float) float64Sample (i, ch)) << c.fileName << " frame " << i;
                for (int i = 0; i < 100; ++i)
                    ASSERT_EQ (middle.getSample (ch, i), (float) float64Sample (1234 + i, ch)) << c.fileName << " frame " << 1234 + i;
            }
        }

        if (c.key.isNotEmpty())
            EXPECT_EQ (reader.metadataValues[c.key], c.value) << c.fileName;

        if (c.logged.isNotEmpty())
            EXPECT_TRUE (log.lines.joinIntoString ("\n").contains (file.getFullPathName() + ": has a " + c.logged)) << c.fileName << ": " << log.lines.joinIntoString ("\n");
    }
}

TEST (AudioFileOpener, ASamplerLoopReachesEveryReaderAsTheFramesItSpans)
{
    // A sampler's loop, as each format stores it, is given by every reader as JUCE's WAV reader
    // gives a smpl chunk's: "Loop0Start" and "Loop0End", frames of the file, the end being the
    // loop's last frame. An AIFF file's sustain loop (INST) names two of its markers (MARK),
    // which stand between frames: the loop runs from the first up to the second; one that
    // does not loop, names a marker the file lacks or ends where it starts is no loop, and its
    // audio reads all the same.
    const auto folder = lumenara::test::makeTempFolder ("opener-loops");

    juce::MemoryOutputStream aifcVersion;
    aifcVersion.writeIntBigEndian ((int) 0xa2805140);
    const auto fver = aifcVersion.getMemoryBlock();
    const auto ssnd = [] (int bits) { return soundData (64, bits); };
    const auto loop = [] { return markers ({ { 1, 10, "start" }, { 2, 50, "end" } }); };

    // SoX 14.4.2 counts one marker of the two it writes, both numbered 1, and loops to marker 3.
    auto soxMarkers = markers ({ { 1, 10, "" }, { 1, 50, "" } });
    soxMarkers[1] = 1;

    // 8-bit mono data of an odd size without its pad byte, as Python's wave module writes it,
    // then a chunk whose size ("<" for 60, "T" for 84) makes the bytes after its name look like one.
    const juce::MemoryBlock oddData (63, true), title ("INFOINAM\x06\0\0\0Title\0", 18);
    const auto afterOddData = [&] (Chunk next, std::vector<Chunk> more = {})
    {
        std::vector<Chunk> chunks { { "fmt ", fmt (1, 1, 8) }, { "data", oddData, false }, std::move (next) };
        chunks.insert (chunks.end(), more.begin(), more.end());
        return container ("WAVE", chunks);
    };

    const struct
    {
        const char* fileName;
        juce::MemoryBlock bytes;
        juce::int64 frames;
        const char* start = nullptr, * end = nullptr;   // the loop's frames; null: no loop
        const char* key = nullptr, * value = nullptr;   // more of what the reader gives
    } cases[] {
        { "sustain-8.aiff", container ("AIFF", { { "COMM", comm (1, 64, 8, nullptr) }, { "MARK", loop() }, { "INST", instrument (1, 1, 2) },
                                                 { "SSND", ssnd (8) } }), 64, "10", "49" },
        { "sustain-after-audio-16.aiff", container ("AIFF", { { "COMM", comm (1, 64, 16, nullptr) }, { "SSND", ssnd (16) }, { "INST", instrument (2, 9, 4) },
                                                              { "MARK", markers ({ { 4, 48, "" }, { 9, 16, "a" } }) } }), 64, "16", "47" },
        { "sustain-24.aiff", container ("AIFF", { { "COMM", comm (1, 64, 24, nullptr) }, { "MARK", markers ({ { 1, 0, "loop start" }, { 2, 64, "loop end" } }) },
                                                  { "INST", instrument (1, 1, 2) }, { "SSND", ssnd (24) } }), 64, "0", "63" },
        { "sustain-none.aifc", container ("AIFC", { { "FVER", fver }, { "COMM", comm (1, 64, 16, "NONE") }, { "MARK", loop() }, { "INST", instrument (1, 1, 2) },
                                                    { "SSND", ssnd (16) } }), 64, "10", "49" },
        { "sustain-after-name-sowt.aifc", container ("AIFC", { { "FVER", fver }, { "COMM", comm (1, 64, 16, "sowt") }, { "SSND", ssnd (16) },
                                                               { "NAME", bytesOf ("Tone") }, { "MARK", loop() }, { "INST", instrument (1, 1, 2) } }),
          64, "10", "49" },
        { "sustain-fl64.aifc", container ("AIFC", { { "FVER", fver }, { "COMM", comm (2, 3000, 64, "fl64") }, { "MARK", markers ({ { 1, 1000, "a" }, { 2, 2000, "b" } }) },
                                                    { "INST", instrument (1, 1, 2) }, { "SSND", float64Frames (3000, true, true) } }), 3000, "1000", "1999" },
        { "smpl-float64.wav", container ("WAVE", { { "fmt ", fmt (3, 2, 64) }, { "data", float64Frames (3000, false, false) }, { "smpl", sampler ({ { 1000, 1999 } }) } }),
          3000, "1000", "1999", "NumSampleLoops", "1" },
        { "smpl-60-after-odd-data.wav", afterOddData ({ "smpl", sampler ({ { 5, 40 } }) }), 63, "5", "40" },
        { "smpl-84-after-odd-data.wav", afterOddData ({ "smpl", sampler ({ { 5, 40 }, { 41, 60 } }) }), 63, "5", "40", "Loop1Start", "41" },
        // A name no WAV reader knows: the place from which chunks lead on to the file's end.
        { "unknown-after-odd-data.wav", afterOddData ({ "Zzzz", juce::MemoryBlock (60, true) }, { { "LIST", title } }), 63, nullptr, nullptr, "INAM", "Title" },
        { "not-looping.aiff", container ("AIFF", { { "COMM", comm (1, 64, 16, nullptr) }, { "MARK", loop() }, { "INST", instrument (0, 1, 2) },
                                                   { "SSND", ssnd (16) } }), 64, nullptr, nullptr, "Loop0Type", "0" },
        { "sox-loop.aiff", container ("AIFF", { { "COMM", comm (1, 64, 16, nullptr) }, { "MARK", soxMarkers }, { "INST", instrument (1, 1, 3) },
                                                { "SSND", ssnd (16) } }), 64 },
        { "empty-loop.aiff", container ("AIFF", { { "COMM", comm (1, 64, 16, nullptr) }, { "MARK", markers ({ { 1, 30, "" }, { 2, 30, "" } }) },
                                                  { "INST", instrument (1, 1, 2) }, { "SSND", ssnd (16) } }), 64 },
    };

    for (const auto& c : cases)
    {
        const auto file = hostile::write (folder.getChildFile (c.fileName), c.bytes);
        LogLines log;
        AudioFileOpener::Opened opened;
        const auto result = AudioFileOpener::open (file, opened);
        ASSERT_TRUE (result.wasOk()) << c.fileName << ": " << result.getErrorMessage();
        EXPECT_EQ (opened.frames, c.frames) << c.fileName;
        EXPECT_EQ (log.lines.joinIntoString ("\n"), juce::String()) << c.fileName;

        const auto& metadata = opened.reader->metadataValues;
        if (c.start != nullptr)
        {
            EXPECT_EQ (metadata["Loop0Start"], juce::String (c.start)) << c.fileName;
            EXPECT_EQ (metadata["Loop0End"], juce::String (c.end)) << c.fileName;
        }
        else
        {
            EXPECT_FALSE (metadata.containsKey ("Loop0Start") || metadata.containsKey ("Loop0End")) << c.fileName << ": " << metadata.getDescription();
        }

        if (c.key != nullptr)
            EXPECT_EQ (metadata[c.key], juce::String (c.value)) << c.fileName;

        juce::AudioBuffer<float> audio ((int) opened.reader->numChannels, (int) opened.frames);
        EXPECT_TRUE (opened.reader->read (&audio, 0, (int) opened.frames, 0, true, true)) << c.fileName;
    }
}
} // namespace audioFileOpenerTest

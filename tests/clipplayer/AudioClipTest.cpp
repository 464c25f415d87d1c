// The clip's audio: files of every kind read into two channels at the clip's rate, normalised
// and faded; the clip written back as WAV or FLAC; its level cache and its scene path.

#include "ClipTestSupport.h"

#include "framework/globals.h"
#include "support/HostileAudioFiles.h"
#include "support/HostileShapes.h"
#include "support/Mp3Files.h"

namespace audioClipTest
{
using namespace lumenara::test;
namespace hostile = lumenara::test::hostile;
namespace mp3 = lumenara::test::mp3;

namespace
{
    /** A clip at a rate, loaded from a file and waited for. */
    struct LoadedClip
    {
        LoadedClip (const juce::File& f, float rate)
        {
            clip.setSampleRate (rate);
            loaded = clip.loadFileToClip (f, false);
            pumpUntil ([this] { return ! clip.isLoading() && ! clip.isThreadRunning(); }, 10000);
        }

        AudioClip clip;
        bool loaded = false;
    };

    float peakOf (const juce::AudioBuffer<float>& b, int n)
    {
        return juce::jmax (b.getMagnitude (0, 0, n), b.getMagnitude (1, 0, n));
    }

    struct FileCase
    {
        const char* name;
        int channels;
        double fileRate;
        float clipRate;
    };

    std::ostream& operator<< (std::ostream& os, const FileCase& c) { return os << c.name; }

    class ClipFile : public ::testing::TestWithParam<FileCase> {};
}

TEST_P (ClipFile, ReadsIntoTwoChannelsAtTheClipRateNormalised)
{
    const auto& c = GetParam();
    const auto length = (int) (c.fileRate * 0.5);
    const auto file = makeTempFolder ("clip-file").getChildFile (c.name);
    ASSERT_TRUE (writeAudioFile (file, sine (c.channels, length, c.fileRate, 440.0, 0.25f), c.fileRate));

    LoadedClip loaded (file, c.clipRate);
    ASSERT_TRUE (loaded.loaded);
    const auto& clip = loaded.clip;
    const auto n = clip.getLength();

    EXPECT_EQ (clip.getBuffer().getNumChannels(), 2);
    EXPECT_EQ (n, AudioClip::convertedLength (length, c.fileRate, c.clipRate));
    EXPECT_EQ (n, c.fileRate == (double) c.clipRate ? length : (int) std::ceil (length * c.clipRate / c.fileRate));
    EXPECT_EQ (clip.getFile(), file);

    // Under a minute the loudest sample ends at 0.707; a mono file fills both channels alike.
    EXPECT_NEAR (peakOf (clip.getBuffer(), n), 0.707f, 0.02f);
    if (c.channels == 1)
        for (int i = 0; i < n; i += 97)
            ASSERT_EQ (clip.getBuffer().getSample (0, i), clip.getBuffer().getSample (1, i)) << i;

    // The tone is still 440 Hz at the clip's rate: count its rising zero crossings.
    int crossings = 0;
    const auto* d = clip.getBuffer().getReadPointer (0);
    for (int i = 1; i < n; ++i)
        if (d[i - 1] < 0.0f && d[i] >= 0.0f)
            ++crossings;
    EXPECT_NEAR ((double) crossings / ((double) n / c.clipRate), 440.0, 8.0);
}

INSTANTIATE_TEST_SUITE_P (Kinds, ClipFile,
                          ::testing::Values (FileCase { "mono.wav", 1, 44100.0, 44100.0f },
                                             FileCase { "stereo48k.flac", 2, 48000.0, 44100.0f },
                                             FileCase { "mono48k.ogg", 1, 48000.0, 44100.0f },
                                             FileCase { "stereo44k.wav", 2, 44100.0, 48000.0f }));

TEST (AudioClip, Mp3FilesLoadTheirWholeToneAndNoMore)
{
    // At the file's rate a clip holds exactly the frames the tone was made of (no encoder
    // delay or padding around it); at another rate, as many as that time takes there.
    const auto folder = makeTempFolder ("clip-mp3");

    for (const auto& sound : mp3::soundFiles())
    {
        const auto file = mp3::encode (folder, sound);

        for (const auto clipRate : { (float) sound.rate, sound.rate == 48000.0 ? 44100.0f : 48000.0f })
        {
            LoadedClip loaded (file, clipRate);
            ASSERT_TRUE (loaded.loaded);
            const auto& clip = loaded.clip;
            const auto n = clip.getLength();
            EXPECT_TRUE (clip.getLoadError().isEmpty()) << sound << ": " << clip.getLoadError();
            ASSERT_EQ (n, clipRate == (float) sound.rate ? sound.frames() : (int) std::ceil ((double) sound.frames() * clipRate / sound.rate))
                << sound << " at " << clipRate;

            // A mono file plays its tone on both channels.
            for (int c = 0; c < 2; ++c)
                EXPECT_NEAR (mp3::centsOff (mp3::frequencyOf (clip.getBuffer(), c, n / 4, n / 2, clipRate), sound.hzOfChannel (juce::jmin (c, sound.channels - 1))),
                             0.0, 10.0) << sound << " at " << clipRate << ", channel " << c;
        }
    }
}

TEST (AudioClip, NormalisesByTheLoudestSampleOfEitherSign)
{
    struct Case { const char* what; float high, low; int seconds; float expectedPeak; };
    const Case cases[] {
        { "quiet clip is raised by 0.707 / 0.35", 0.35f, -0.35f, 1, 0.707f },
        { "a deeper trough than peak sets the gain", 0.1f, -1.0f, 1, 0.707f },
        { "a clip below 0.00707 would need over 100 times: kept", 0.005f, -0.005f, 1, 0.005f },
        { "a minute and more keeps its level", 0.35f, -0.35f, 61, 0.35f },
    };

    const auto rate = 8000.0;   // a low rate, so that a minute of it is a small file
    for (const auto& c : cases)
    {
        const auto n = (int) rate * c.seconds;
        juce::AudioBuffer<float> audio (1, n);
        for (int i = 0; i < n; ++i)
            audio.setSample (0, i, (i / 100) % 2 == 0 ? c.high : c.low);

        const auto file = makeTempFolder ("normalise").getChildFile ("level.wav");
        ASSERT_TRUE (writeAudioFile (file, audio, rate));

        LoadedClip loaded (file, (float) rate);
        const auto& b = loaded.clip.getBuffer();
        EXPECT_NEAR (peakOf (b, loaded.clip.getLength()), c.expectedPeak, 0.002f) << c.what;
        EXPECT_GT (b.getSample (0, 50), 0.0f) << c.what << ": the signal keeps its sign";
        EXPECT_LT (b.getSample (0, 150), 0.0f) << c.what << ": the signal keeps its sign";
    }
}

TEST (AudioClip, FadesOnlyEdgesThatDoNotStartOrEndInSilence)
{
    struct Case { const char* what; int length; bool silentStart, silentEnd; bool fadeIn, fadeOut; };
    const Case cases[] {
        { "sounding edges fade", 4800, false, false, true, true },
        { "a silent start keeps its start", 4800, true, false, false, true },
        { "a silent end keeps its end", 4800, false, true, true, false },
        { "shorter than two fades: none", 700, false, false, false, false },
    };

    for (const auto& c : cases)
    {
        AudioClip clip;
        clip.setSampleRate (48000.0f);   // a fade is 480 samples
        auto audio = constantBufferOf (2, c.length, 0.5f);
        if (c.silentStart)
            audio.clear (0, 10);
        if (c.silentEnd)
            audio.clear (c.length - 10, 10);
        clip.setBuffer (audio);

        const auto& b = clip.getBuffer();
        EXPECT_EQ (b.getSample (0, 0) == 0.0f, c.fadeIn || c.silentStart) << c.what;
        EXPECT_EQ (b.getSample (1, 240) < 0.3f, c.fadeIn) << c.what;
        EXPECT_EQ (b.getSample (1, c.length - 240) < 0.3f, c.fadeOut) << c.what;
        EXPECT_FLOAT_EQ (b.getSample (0, c.length / 2), 0.5f) << c.what;
    }
}

namespace
{
    /** Remembers the size of every write that reaches it. */
    struct CountingStream : juce::MemoryOutputStream
    {
        bool write (const void* d, size_t n) override
        {
            writes.push_back (n);
            return juce::MemoryOutputStream::write (d, n);
        }
        std::vector<size_t> writes;
    };
}

TEST (AudioClip, WritesWavOrFlacByExtensionInBlocks)
{
    AudioClip clip;
    clip.setSampleRate (44100.0f);
    clip.setBuffer (sine (2, 5000, 44100.0, 300.0, 0.5f));
    const auto folder = makeTempFolder ("write");

    struct Case { const char* name; const char* format; int bits; };
    for (const auto& c : { Case { "a.wav", "WAV file", 32 }, Case { "a.aif", "WAV file", 32 }, Case { "a.aiff", "WAV file", 32 },
                           Case { "a.flac", "FLAC file", 24 }, Case { "a.ogg", "FLAC file", 24 } })
    {
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (clip.saveClipToFile (file)) << c.name;
        EXPECT_EQ (clip.getFile(), file);

        // Read back by content, whatever the name says.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file.createInputStream()));
        ASSERT_NE (reader, nullptr) << c.name;
        EXPECT_EQ (reader->getFormatName(), juce::String (c.format)) << c.name;
        EXPECT_EQ ((int) reader->bitsPerSample, c.bits) << c.name;
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->lengthInSamples, 5000);

        juce::AudioBuffer<float> back (2, 5000);
        reader->read (&back, 0, 5000, 0, true, true);
        for (int i = 0; i < 5000; i += 111)
            ASSERT_NEAR (back.getSample (1, i), clip.getBuffer().getSample (1, i), 1.0e-5f) << c.name << " " << i;
    }

    // 5000 samples of 32-bit stereo go out as 2048, 2048 and 904 samples.
    CountingStream stream;
    ASSERT_TRUE (clip.writeToStream (stream, ".wav"));
    std::vector<size_t> sampleWrites;
    for (auto bytes : stream.writes)
        if (bytes % 8 == 0 && bytes >= 904 * 8)
            sampleWrites.push_back (bytes / 8);
    EXPECT_EQ (sampleWrites, (std::vector<size_t> { 2048, 2048, 904 }));
}

TEST (AudioClip, LoadingKeepsOneFileAndClearsOnAMissingOne)
{
    const auto folder = makeTempFolder ("reload");
    const auto file = folder.getChildFile ("kick.wav");
    ASSERT_TRUE (writeAudioFile (file, sine (1, 4410, 44100.0, 100.0, 0.5f), 44100.0));

    LoadedClip loaded (file, 44100.0f);
    auto& clip = loaded.clip;
    ASSERT_EQ (clip.getLength(), 4410);

    // The current file again reloads nothing.
    clip.getBuffer().setSample (0, 2000, 0.123f);
    EXPECT_TRUE (clip.loadFileToClip (file, false));
    EXPECT_FALSE (clip.isThreadRunning());
    EXPECT_FLOAT_EQ (clip.getBuffer().getSample (0, 2000), 0.123f);

    EXPECT_FALSE (clip.loadFileToClip (folder.getChildFile ("gone.wav"), false));
    EXPECT_EQ (clip.getLength(), 0);
    EXPECT_EQ (clip.getFile(), juce::File());
}

TEST (AudioClip, AFileThatCannotBePlayedLeavesTheClipEmptyAndSaysWhy)
{
    // Every load ends, whatever the header claims: empty with the reason, or with the frames
    // the file holds.
    const auto folder = makeTempFolder ("damaged-clips");

    for (const auto& c : hostile::damagedAudioFiles())
    {
        LoadedClip loaded (hostile::write (folder.getChildFile (c.fileName), c.bytes), 48000.0f);
        const auto& clip = loaded.clip;
        ASSERT_FALSE (clip.isLoading() || clip.isThreadRunning()) << c.fileName;

        if (c.refusal != nullptr)
        {
            EXPECT_EQ (clip.getLength(), 0) << c.fileName;
            EXPECT_EQ (clip.getFile(), juce::File()) << c.fileName;
            EXPECT_TRUE (clip.getLoadError().contains (c.fileName) && clip.getLoadError().contains (c.refusal))
                << c.fileName << ": " << clip.getLoadError();
        }
        else
        {
            EXPECT_EQ (clip.getLength(), c.frames) << c.fileName;
            EXPECT_TRUE (clip.getLoadError().isEmpty()) << c.fileName;
        }
    }

    // 100 s at 8 kHz would take more than a clip holds at 768 kHz: refused before the buffer
    // is made.
    hostile::Wav slow;
    slow.rate = 8000;
    slow.frames = 800000;
    LoadedClip tooLong (hostile::write (folder.getChildFile ("slow.wav"), hostile::wav (slow)), 768000.0f);
    EXPECT_EQ (tooLong.clip.getLength(), 0);
    EXPECT_TRUE (tooLong.clip.getLoadError().contains ("minutes")) << tooLong.clip.getLoadError();

    // 14 KB of constant FLAC blocks hold 22 minutes, a clip's length: at the file's rate they
    // would take 500 MB of floats, converted to 44.1 kHz a gigabyte. Refused before the
    // buffer is made, as far more than a file of its size holds of real sound.
    LoadedClip constant (hostile::write (folder.getChildFile ("constant.flac"), lumenara::test::shapes::flacOfConstantBlocks (1000)), 44100.0f);
    EXPECT_EQ (constant.clip.getLength(), 0);
    EXPECT_TRUE (constant.clip.getLoadError().contains ("constant.flac") && constant.clip.getLoadError().contains ("of memory"))
        << constant.clip.getLoadError();
}

TEST (AudioClip, TheFullClipRemovesItsDownloadedPreviewOnly)
{
    for (auto downloaded : { true, false })
    {
        const auto folder = downloaded ? SharedFolders::getUserFolder ("Downloads").getChildFile ("API/Media/1/Pack/clips")
                                       : makeTempFolder ("own-audio");
        folder.createDirectory();
        const auto full = folder.getChildFile ("Loop 3.wav");
        const auto preview = folder.getChildFile ("Loop 3_p.mp3");
        ASSERT_TRUE (writeAudioFile (full, sine (1, 4410, 44100.0, 100.0, 0.5f), 44100.0));
        ASSERT_TRUE (preview.replaceWithText ("preview"));

        LoadedClip loaded (full, 44100.0f);
        EXPECT_EQ (preview.existsAsFile(), ! downloaded) << (downloaded ? "download" : "the user's own folder");
    }
}

TEST (AudioClip, LevelCacheFollowsTheFinestSpanAskedFor)
{
    AudioClip clip;
    clip.setSampleRate (48000.0f);
    auto audio = constantBufferOf (2, 48000, 0.5f);
    audio.applyGain (1, 0, 48000, 0.5f);   // right at half the left's level
    clip.setBuffer (audio);
    ASSERT_EQ (clip.getCacheResolution(), 512.0f);

    // A span finer than the cache rebuilds it at that span; the level of a constant is itself.
    EXPECT_NEAR (clip.getCachedRMS (24000, 100, 0), 0.5f, 1.0e-4f);
    EXPECT_EQ (clip.getCacheResolution(), 100.0f);
    EXPECT_NEAR (clip.getCachedRMS (24000, 100, 1), 0.25f, 1.0e-4f);
    EXPECT_NEAR (clip.getCachedRMS (24000, 100, -1), 0.375f, 1.0e-4f);

    // Outside the clip, and a span of nothing, give 0 rather than a division by zero.
    EXPECT_EQ (clip.getCachedRMS (-5, 100, 0), 0.0f);
    EXPECT_EQ (clip.getCachedRMS (60000, 100, 0), 0.0f);
    EXPECT_GE (clip.getCachedRMS (100, 0, 0), 0.0f);
}

TEST (AudioClip, ScenesNameTheFileAndPathsFromWindowsAreCleaned)
{
    const std::pair<const char*, const char*> paths[] {
        { "C:\\Users\\a\\b.wav", "/Users/a/b.wav" },
        { "D:\\x\\y.wav", "D:/x/y.wav" },
        { "/home/u/clip.wav", "/home/u/clip.wav" },
    };
    for (auto [stored, expected] : paths)
        EXPECT_EQ (AudioClip::cleanFilePath (stored), juce::String (expected));

    const auto file = makeTempFolder ("scene").getChildFile ("pad.flac");
    ASSERT_TRUE (writeAudioFile (file, sine (2, 4410, 44100.0, 200.0, 0.5f), 44100.0));

    juce::ValueTree scene ("samplePlayer");
    AudioClip().saveScene (scene);
    EXPECT_EQ (scene["path"].toString(), juce::String());
    EXPECT_FALSE (scene.hasProperty ("fileToLoad"));

    LoadedClip loaded (file, 44100.0f);
    loaded.clip.saveScene (scene);
    EXPECT_EQ (scene["path"].toString(), file.getFullPathName());
    EXPECT_EQ (scene["fileToLoad"].toString(), file.getFullPathName());

    // An older scene kept the path in a child of its own.
    juce::ValueTree older ("samplePlayer");
    older.setProperty ("path", "/nowhere/missing.wav", nullptr);
    older.appendChild (juce::ValueTree ("AudioClip").setProperty ("path", file.getFullPathName(), nullptr), nullptr);
    AudioClip restored;
    restored.setSampleRate (44100.0f);
    restored.loadScene (older);
    ASSERT_TRUE (pumpUntil ([&] { return ! restored.isLoading() && ! restored.isThreadRunning(); }, 10000));
    EXPECT_EQ (restored.getFile(), file);
    EXPECT_EQ (restored.getLength(), 4410);
}

} // namespace audioClipTest

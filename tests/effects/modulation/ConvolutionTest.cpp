// The convolution processor with real impulse files written and read through JUCE's audio
// formats: a click comes out as the impulse (one far below the working rate too), long
// impulses are cut, the scene's "file" and its path rules, and an impulse the service sends
// (its local stand-in on this machine).

#include "SpaceTestSupport.h"

#include "effects/modulation/ConvolutionProcessor.h"
#include "framework/globals.h"
#include "support/StandinServer.h"
#include "support/TestFolders.h"

#include <limits>
#include <sys/stat.h>

namespace convolutionTest
{
namespace
{
    /** h[0] = 1, h[100] = 0.5, h[250] = -0.25: no silence at either end to trim. */
    juce::AudioBuffer<float> sparseImpulse()
    {
        juce::AudioBuffer<float> h (1, 251);
        h.clear();
        h.setSample (0, 0, 1.0f);
        h.setSample (0, 100, 0.5f);
        h.setSample (0, 250, -0.25f);
        return h;
    }

    /** Runs silence until the engine has taken the newest impulse and crossfaded to it. */
    void settle (ConvolutionProcessor& convolver)
    {
        effecttest::render (convolver, spacetest::silence (4 * 4800), spacetest::blockSize);
    }

    struct ConvolutionTest : ::testing::Test
    {
        void SetUp() override
        {
            folder = lumenara::test::makeTempFolder ("impulses");
            impulse = folder.getChildFile ("room.wav");
            spacetest::writeWav (impulse, sparseImpulse(), 48000.0);
        }

        juce::File folder, impulse;
        ConvolutionProcessor convolver;
    };
}

TEST_F (ConvolutionTest, AClickComesOutAsTheImpulseWithoutDelay)
{
    convolver.loadImpulseFromFile (impulse);
    spacetest::prepare (convolver);
    EXPECT_EQ (convolver.getLatencySamples(), 0);
    EXPECT_EQ (convolver.getImpulseFile(), impulse);
    EXPECT_EQ (convolver.getImpulseLength(), 251);

    settle (convolver);

    // Host blocks shorter than the prepared one: the response starts at the click all the same.
    const auto out = effecttest::render (convolver, spacetest::click (4096, 1000), 100);
    const auto arrival = 1000;

    // Normalised: only the shape is the file's.
    const auto scale = out.getSample (0, arrival);
    ASSERT_GT (std::abs (scale), 1.0e-3f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            const auto k = i - arrival;
            const auto expected = k == 0 ? 1.0f : k == 100 ? 0.5f : k == 250 ? -0.25f : 0.0f;
            ASSERT_NEAR (out.getSample (c, i) / scale, expected, 1.0e-4f) << c << " " << i;
        }
}

TEST_F (ConvolutionTest, ImpulseSamplesThatAreNotAudioAreSilence)
{
    // The same response with a NaN, an infinity and a huge value between its taps: it plays as
    // the clean one, taps and normalisation alike.
    auto damaged = sparseImpulse();
    damaged.setSample (0, 50, std::numeric_limits<float>::quiet_NaN());
    damaged.setSample (0, 150, std::numeric_limits<float>::infinity());
    damaged.setSample (0, 200, 1.0e38f);
    const auto file = folder.getChildFile ("damaged.wav");
    spacetest::writeWav (file, damaged, 48000.0);

    ConvolutionProcessor clean;
    for (auto* c : { &convolver, &clean })
    {
        c->loadImpulseFromFile (c == &clean ? impulse : file);
        spacetest::prepare (*c);
        settle (*c);
    }

    const auto heard = effecttest::render (convolver, spacetest::click (4096, 1000), spacetest::blockSize);
    const auto expected = effecttest::render (clean, spacetest::click (4096, 1000), spacetest::blockSize);
    ASSERT_GT (std::abs (expected.getSample (0, 1000)), 1.0e-3f);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < heard.getNumSamples(); ++i)
            ASSERT_EQ (heard.getSample (c, i), expected.getSample (c, i)) << c << " " << i;
}

TEST_F (ConvolutionTest, AnImpulseThatIsNoAudioLeavesTheOneThatPlays)
{
    convolver.loadImpulseFromFile (impulse);
    spacetest::prepare (convolver);
    ASSERT_EQ (convolver.getImpulseLength(), 251);

    // Three samples at 1 Hz would become three seconds; a pipe would hold the reader in open().
    const auto oneHertz = folder.getChildFile ("one-hertz.wav");
    spacetest::writeWav (oneHertz, sparseImpulse(), 1.0);
    const auto pipe = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    for (const auto& file : { oneHertz, pipe })
    {
        convolver.loadImpulseFromFile (file);
        settle (convolver);
        EXPECT_EQ (convolver.getImpulseLength(), 251) << file.getFileName();
    }
}

TEST_F (ConvolutionTest, ImpulsesLongerThanThreeSecondsAreCut)
{
    // Four seconds of noise at 44.1 kHz, played at 48 kHz: three seconds of it remain.
    const auto longOne = folder.getChildFile ("long.wav");
    juce::AudioBuffer<float> noise (1, 4 * 44100);
    juce::Random random (3);
    for (int i = 0; i < noise.getNumSamples(); ++i)
        noise.setSample (0, i, random.nextFloat() - 0.5f);
    spacetest::writeWav (longOne, noise, 44100.0);

    convolver.loadImpulseFromFile (longOne);
    spacetest::prepare (convolver);
    EXPECT_NEAR (convolver.getImpulseLength(), 3 * 48000, 2);
}

TEST_F (ConvolutionTest, AnImpulseFarBelowTheWorkingRateKeepsItsTimesAndTaps)
{
    // The same taps at 4 kHz, 100 and 250 of its frames after the first: at 48 kHz they come
    // 1200 and 3000 samples after the click (and the few of the resampling's low-pass). The
    // first, at the impulse's very start, has no frame before it to rise from; the other two
    // keep their sizes and signs.
    const auto slow = folder.getChildFile ("room4k.wav");
    spacetest::writeWav (slow, sparseImpulse(), 4000.0);
    convolver.loadImpulseFromFile (slow);
    spacetest::prepare (convolver);
    EXPECT_NEAR (convolver.getImpulseLength(), 251 * 12, 1);
    settle (convolver);

    const auto out = effecttest::render (convolver, spacetest::click (8192, 1000), spacetest::blockSize);
    const auto peakNear = [&out] (int at)
    {
        auto peak = at - 24;
        for (int i = peak; i <= at + 24; ++i)
            peak = std::abs (out.getSample (0, i)) > std::abs (out.getSample (0, peak)) ? i : peak;
        return peak;
    };

    const auto second = peakNear (1000 + 1200), third = peakNear (1000 + 3000);
    EXPECT_GE (second, 1000 + 1200);
    EXPECT_LE (second, 1000 + 1200 + 12);
    EXPECT_EQ (third - second, 1800);
    ASSERT_GT (std::abs (out.getSample (0, second)), 1.0e-3f);
    EXPECT_NEAR (out.getSample (0, third) / out.getSample (0, second), -0.5f, 0.01f);
}

TEST_F (ConvolutionTest, TheSceneStoresTheFileWhereItIs)
{
    convolver.loadImpulseFromFile (impulse);

    juce::ValueTree scene ("ImpulseTester");
    convolver.saveScene (scene);
    EXPECT_EQ (scene["file"].toString(), impulse.getFullPathName());

    ConvolutionProcessor restored;
    restored.loadScene (scene);
    EXPECT_EQ (restored.getImpulseFile(), impulse);

    // A scene without "file" leaves the impulse alone; a deleted file is not written.
    restored.loadScene (juce::ValueTree ("ImpulseTester"));
    EXPECT_EQ (restored.getImpulseFile(), impulse);

    impulse.deleteFile();
    juce::ValueTree again ("ImpulseTester");
    restored.saveScene (again);
    EXPECT_FALSE (again.hasProperty ("file"));
}

TEST_F (ConvolutionTest, RelativeNamesStayInTheImpulseFolder)
{
    const auto impulses = ConvolutionProcessor::getImpulseFolder();
    impulses.getChildFile ("Halls").createDirectory();
    spacetest::writeWav (impulses.getChildFile ("Halls/Big.wav"), sparseImpulse(), 48000.0);
    spacetest::writeWav (impulses.getChildFile ("My_Room.wav"), sparseImpulse(), 48000.0);

    EXPECT_EQ (ConvolutionProcessor::findImpulseFor ("Halls/Big.wav", {}), impulses.getChildFile ("Halls/Big.wav"));
    EXPECT_EQ (ConvolutionProcessor::findImpulseFor ("Gone.wav", "My Room"), impulses.getChildFile ("My_Room.wav"));
    EXPECT_EQ (ConvolutionProcessor::findImpulseFor (impulse.getFullPathName(), {}), impulse) << "a user's own file opens where it is";

    // A preset's name may not lead out of the folder.
    const auto outside = impulse.getRelativePathFrom (impulses);
    ASSERT_TRUE (outside.startsWith (".."));
    EXPECT_EQ (ConvolutionProcessor::findImpulseFor (outside, {}), juce::File());
    EXPECT_EQ (ConvolutionProcessor::findImpulseFor ("Gone.wav", "../../../room"), juce::File());

    juce::ValueTree scene ("ImpulseTester");
    scene.setProperty ("file", outside, nullptr);
    convolver.loadScene (scene);
    EXPECT_EQ (convolver.getImpulseFile(), juce::File());
    EXPECT_TRUE (impulse.existsAsFile()) << "nothing a scene names is deleted";

    scene.setProperty ("file", "Gone.wav", nullptr).setProperty ("preset_name", "My Room", nullptr);
    convolver.loadScene (scene);
    EXPECT_EQ (convolver.getImpulseFile(), impulses.getChildFile ("My_Room.wav"));
}

TEST_F (ConvolutionTest, PathsWrittenOnWindowsAreReadFromTheRoot)
{
    EXPECT_EQ (ConvolutionProcessor::toPlatformPath ("C:\\Users\\ann\\IR\\room.wav"), "/Users/ann/IR/room.wav");
    EXPECT_EQ (ConvolutionProcessor::toPlatformPath ("Halls\\Big.wav"), "Halls/Big.wav");
    EXPECT_EQ (ConvolutionProcessor::toPlatformPath ("/already/fine.wav"), "/already/fine.wav");
}

TEST_F (ConvolutionTest, AnImpulseNotHereIsAskedOfTheServiceAndLoadedWhenItArrives)
{
    lumenara::test::StandinServer service;
    ASSERT_TRUE (service.isRunning());

    juce::ValueTree scene ("ImpulseTester");
    scene.setProperty ("file", "Loop_03.wav", nullptr).setProperty ("preset_name", "Loop 03", nullptr);
    convolver.loadScene (scene);

    const auto lookups = service.requestsTo ("clip/get_audio_info/");
    ASSERT_EQ (lookups.size(), 1);
    const auto fields = lumenara::test::StandinServer::fieldsOf (lookups[0]);
    EXPECT_EQ (fields["file"], "Loop 03");
    EXPECT_EQ (fields["pack"], "Wispcatch");

    const auto expected = SharedFolders::getUserFolder ("Downloads/API/Media/1/Lumenara Synth/clips/Loop 03.wav");
    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return convolver.getImpulseFile() == expected; }, 60000));
    EXPECT_TRUE (expected.existsAsFile());
}

} // namespace convolutionTest

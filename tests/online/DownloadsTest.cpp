#include "support/StandinServer.h"

#include "online/API_Adaptor.h"
#include "online/DownloadLocation.h"

#include "framework/globals.h"
#include "support/MessagePump.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

namespace downloadsTest
{
using lumenara::test::StandinServer;
using lumenara::test::pumpUntil;

namespace
{
    struct Downloads : ::testing::Test, juce::ChangeListener
    {
        Downloads()
        {
            // The tests of one program share the downloads folder, and a clip that is already
            // there is never fetched: each test starts with none.
            clipFile (1).getParentDirectory().deleteRecursively();

            API_Adaptor::setUserData (juce::ValueTree ("userData"));
            client.addChangeListener (this);
        }

        ~Downloads() override { client.removeChangeListener (this); }

        void SetUp() override { ASSERT_TRUE (standin.isRunning()) << "python3 and tools/service-standin/standin.py are needed"; }

        // Change messages can be merged, so one callback may stand for several replies and the
        // loop takes them all. It runs on the message thread, as the tests do, so the list needs
        // no lock. Duplicates are dropped: arrived.size() counts different files, not
        // announcements.
        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            for (auto& r : client.getResponsesToConsume())
                if (r.isFileDownload())
                    arrived.addIfNotAlreadyThere (juce::File (r.text));
        }

        juce::URL clip (int n) const
        {
            // Encoded spaces here, plain ones in clipFile: clip (3) ends in Loop%2003.wav, which
            // is %20 and then 03, and belongs to Loop 03.wav. The two must change together.
            return standin.address ("API/Media/1/Lumenara%20Synth/clips/Loop%20" + juce::String (n).paddedLeft ('0', 2) + ".wav");
        }

        static juce::File clipFile (int n)
        {
            return SharedFolders::getUserFolder ("Downloads").getChildFile ("API/Media/1/Lumenara Synth/clips")
                       .getChildFile ("Loop " + juce::String (n).paddedLeft ('0', 2) + ".wav");
        }

        /** Files beside the target that are not the target: leftovers of a failed transfer. */
        static int strayFilesBeside (const juce::File& f)
        {
            int n = 0;
            for (const auto& e : juce::RangedDirectoryIterator (f.getParentDirectory(), false, "*", juce::File::findFiles))
                n += e.getFile() != f ? 1 : 0;
            return n;
        }

        StandinServer standin;
        API_Adaptor client;
        juce::Array<juce::File> arrived;
    };
}

TEST_F (Downloads, AClipIsFetchedOnceIntoItsFolderAndAnnouncedAsAFile)
{
    const auto target = clipFile (3);
    ASSERT_EQ (DownloadLocation::forAddress (clip (3)), target);

    // Nothing is pumped between the three calls, so the second and third find the first
    // unfinished; they must not add a request to the count below.
    for (int i = 0; i < 3; ++i)
        client.download (clip (3));
    EXPECT_TRUE (client.isDownloading (target));
    EXPECT_TRUE (client.isDownloading());

    ASSERT_TRUE (pumpUntil ([&] { return arrived.contains (target); }, 60000));
    EXPECT_FALSE (client.isDownloading());

    // Asked again once it is here: nothing is fetched.
    client.download (clip (3));
    lumenara::test::pumpMessages (300);
    EXPECT_EQ (standin.requestsTo ("API/Media/1/Lumenara Synth/clips/Loop 03.wav").size(), 1);

    juce::WavAudioFormat wav;
    // The reader takes over the released stream, and the true has createReaderFor delete it if the
    // data is no WAV, so it does not leak either way.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (target.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 22050);

    const auto reply = client.getMostRecentResponseOfType (juce::URL (target));
    EXPECT_EQ (reply.text, target.getFullPathName());
    EXPECT_EQ (reply.tree.getNumProperties() + reply.tree.getNumChildren(), 0);
    EXPECT_EQ (reply.getLocalFile(), target);
    EXPECT_EQ (client.getDownloadProgress(), 0);
}

TEST_F (Downloads, ProgressIsAPercentOfTheLastReport)
{
    const std::tuple<juce::int64, juce::int64, int> cases[] = { { 512, 1024, 50 }, { 1, 3, 33 }, { 7, 0, 100 }, { 1024, 1024, 100 } };

    for (auto [done, total, percent] : cases)
    {
        // Called directly, without a task or a transfer. The fall from 50 to 33 shows that the
        // last report counts, not the highest, and a total of 0 must not be divided by.
        client.progress (nullptr, done, total);
        EXPECT_EQ (client.getDownloadProgress(), percent) << done << "/" << total;
    }
}

TEST_F (Downloads, ARealDownloadReportsItsProgressUpToTheWholeFile)
{
    struct Recording : API_Adaptor
    {
        void progress (juce::URL::DownloadTask* task, juce::int64 done, juce::int64 total) override
        {
            // The base call comes first because it sets the percent read below. The other way
            // round, each entry would be one report behind and the closing 100 could be missed.
            API_Adaptor::progress (task, done, total);
            const juce::ScopedLock sl (lock);
            percents.add (getDownloadProgress());
            lastTotal = total;
        }

        juce::CriticalSection lock;
        juce::Array<int> percents;
        juce::int64 lastTotal = 0;
    } recording;

    recording.download (clip (6));
    ASSERT_TRUE (pumpUntil ([&] { return clipFile (6).existsAsFile() && ! recording.isDownloading(); }, 60000));

    const juce::ScopedLock sl (recording.lock);
    EXPECT_EQ (recording.lastTotal, clipFile (6).getSize());
    // getFirst gives 0 for an empty array too; the 100 asked of getLast is what proves that
    // reports came in.
    EXPECT_EQ (recording.percents.getFirst(), 0);
    EXPECT_EQ (recording.percents.getLast(), 100);
    EXPECT_EQ (recording.getDownloadProgress(), 0);   // back to 0 once finished
}

TEST_F (Downloads, AnEleventhDownloadWaitsForAFreePlace)
{
    juce::StringPairArray slow;
    slow.set ("delay_ms", "1500");
    // The delay keeps the transfers open long enough to overlap; with quick replies the limit
    // might not be reached.
    standin.misbehave ("API/Media/1/*", "slow", -1, slow);

    for (int n = 1; n <= 11; ++n)
        client.download (clip (n));

    ASSERT_TRUE (pumpUntil ([&] { return arrived.size() == 11; }, 30000)) << arrived.size() << ": " << client.getUnsentRequests().joinIntoString ("; ");
    // Equality checks both sides: more would break the limit, fewer would leave places unused. The
    // number of clips must stay above maxConcurrentDownloads, or none has to wait.
    EXPECT_EQ (standin.mostDownloadsAtOnce(), API_Adaptor::maxConcurrentDownloads);

    for (int n = 1; n <= 11; ++n)
        EXPECT_TRUE (clipFile (n).existsAsFile()) << n;
}

TEST_F (Downloads, AFailedTransferLeavesNoFileNoReplyAndDoesNotBlockTheNextTry)
{
    const auto target = clipFile (4);
    const juce::String path ("API/Media/1/Lumenara Synth/clips/Loop 04.wav");
    juce::StringPairArray notFound;
    notFound.set ("status", "404");

    for (auto* mode : { "truncated", "drop", "status" })
    {
        // The count of 1 spoils a single request, so each round sets its own fault and the try
        // after the loop meets a server that behaves.
        standin.misbehave (path, mode, 1, notFound);
        client.download (clip (4));
        ASSERT_TRUE (pumpUntil ([&] { return ! client.isDownloading(); }, 60000)) << mode;

        EXPECT_FALSE (target.exists()) << mode;
        EXPECT_EQ (strayFilesBeside (target), 0) << mode;
        EXPECT_TRUE (arrived.isEmpty()) << mode;
        EXPECT_TRUE (client.getLastError().contains ("download")) << client.getLastError();
    }

    client.download (clip (4));
    EXPECT_TRUE (pumpUntil ([&] { return arrived.contains (target); }, 60000));
}

TEST_F (Downloads, OnlyHttpsOrThisMachineAndOnlyInsideTheDownloadsFolder)
{
    client.download (juce::URL ("http://cdn.example.org/API/Media/1/x.wav"));
    // Decoded, the path is API/../../../escaped.wav: the first step up cancels API, and the other
    // two climb two levels above the folder that holds it.
    client.download (juce::URL (standin.getBase() + "API/..%2F..%2F..%2Fescaped.wav"));
    client.download (juce::URL ("file:///etc/passwd"));

    EXPECT_FALSE (client.isDownloading());
    EXPECT_EQ (client.getUnsentRequests().size(), 3);
    lumenara::test::pumpMessages (200);
    EXPECT_TRUE (standin.requests().isEmpty());
}

TEST_F (Downloads, APresetDownloadIsARealPresetInItsPackFolder)
{
    client.downloadPreset ("standin_preset_03", "VQ Lumenara Synth", "Night Pack");

    // The name is sent as its proper name, the product without the maker prefix.
    ASSERT_TRUE (pumpUntil ([&] { return arrived.size() == 1; }, 60000)) << client.getLastError();
    const auto target = SharedFolders::getUserFolder ("Presets").getChildFile ("Lumenara Synth/Night Pack/Standin Preset 03.fx");
    EXPECT_EQ (arrived[0], target);

    const auto request = standin.requestsTo ("presets/download_preset/")[0];
    EXPECT_EQ (StandinServer::fieldsOf (request)["preset_name"], "Standin Preset 03");
    EXPECT_EQ (StandinServer::fieldsOf (request)["product_name"], "Lumenara Synth");

    auto xml = juce::parseXML (target);
    ASSERT_NE (xml, nullptr);
    const auto preset = juce::ValueTree::fromXml (*xml);
    EXPECT_TRUE (preset.hasType ("Preset"));

    // The state is a binary ValueTree written as hex digits inside the XML, so it is unpacked in
    // two steps. Bytes that hold no tree give an invalid one, which fails the type check.
    juce::MemoryBlock state;
    state.loadFromHexString (preset["state"].toString());
    const auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());
    EXPECT_TRUE (tree.hasType ("LumenaraSynth"));
    EXPECT_EQ (tree["loaded_preset"].toString(), "Standin Preset 03");

    // Names that are no file names fetch nothing.
    client.downloadPreset ("../../Settings/user", "Lumenara Synth", "Night Pack");
    client.downloadPreset ("Fine", "Lumenara Synth", "..");
    EXPECT_FALSE (client.isDownloading());
}

TEST_F (Downloads, ACancelledDownloadLeavesNothing)
{
    juce::StringPairArray slow;
    slow.set ("delay_ms", "3000");
    standin.misbehave ("API/Media/1/*", "slow", -1, slow);

    client.download (clip (5));
    ASSERT_TRUE (pumpUntil ([&] { return standin.requests().size() == 1; }, 60000));

    client.cancelDownload (clipFile (5));
    EXPECT_FALSE (client.isDownloading());

    // Longer than the delay of 3000, so a reply that the cancel did not stop would have arrived by
    // now and written the file.
    lumenara::test::pumpMessages (3500);
    EXPECT_FALSE (clipFile (5).exists());
    EXPECT_TRUE (arrived.isEmpty());
}

TEST_F (Downloads, AStoreLinkIsFetchedFromTheContentServerItRedirectsTo)
{
    const auto path = [] (int n) { return "API/Media/1/Lumenara Synth/clips/Loop " + juce::String (n).paddedLeft ('0', 2) + ".wav"; };
    const auto elsewhere = [this] (int n) { return standin.getOtherBase() + clip (n).toString (false).substring (standin.getBase().length()); };
    const int statuses[] = { 301, 302, 303, 307, 308 };

    for (int i = 0; i < 5; ++i)
    {
        const auto status = statuses[i];
        // Clips 1 to 5 are asked for and 11 to 15 served, so no served clip is itself redirected.
        // The file keeps the name asked for: Loop 01.wav gets the content of clip 11.
        const auto asked = i + 1, served = i + 11;
        standin.redirect (path (asked), status, elsewhere (served));

        client.download (clip (asked));
        ASSERT_TRUE (pumpUntil ([&] { return arrived.contains (clipFile (asked)); }, 60000)) << status << ": " << client.getLastError();

        juce::MemoryBlock expected, got;
        ASSERT_TRUE (clip (served).readEntireBinaryStream (expected));
        ASSERT_TRUE (clipFile (asked).loadFileAsData (got));
        EXPECT_EQ (got, expected) << status;

        const auto requests = standin.requests();
        // After the first round the log holds clip 1, clip 11, and clip 11 again for the
        // comparison: 3 - 2 is index 1, the fetch that followed the redirect.
        const auto& fetched = requests.getReference (requests.size() - 2);   // before the comparison's own
        EXPECT_EQ (fetched["method"].toString(), "GET") << status;
        EXPECT_EQ (fetched["path"].toString(), path (served)) << status;
    }
}

TEST_F (Downloads, AStoreLinkRedirectedToAPlainHttpServerElsewhereFetchesNothing)
{
    standin.redirect ("API/Media/1/Lumenara Synth/clips/Loop 06.wav", 302,
                      "http://cdn.example.org/" + clip (6).toString (false).substring (standin.getBase().length()));

    client.download (clip (6));
    ASSERT_TRUE (pumpUntil ([&] { return ! client.isDownloading(); }, 60000));

    EXPECT_FALSE (clipFile (6).exists());
    EXPECT_TRUE (arrived.isEmpty());
    // The one request is the link itself, which was accepted; the refusal came once the redirect
    // named the next server.
    EXPECT_EQ (standin.requests().size(), 1);
    EXPECT_TRUE (client.getLastError().contains ("refused")) << client.getLastError();
    EXPECT_TRUE (client.getLastError().contains ("http://cdn.example.org/")) << client.getLastError();
}

} // namespace downloadsTest

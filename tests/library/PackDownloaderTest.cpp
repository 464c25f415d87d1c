// Whole-pack downloads against the stand-in's "Four Pack": three presets of its own (one
// without an asset, one whose asset is a sample bank) and one name the service places in
// another pack.

#include "LibraryTestSupport.h"

#include "support/StandinServer.h"

namespace packDownloaderTest
{
using namespace lumenara::test;

namespace
{
    struct PackDownloads : FreshLibraryFolders
    {
        void SetUp() override
        {
            ASSERT_TRUE (standin.isRunning()) << "python3 and tools/service-standin/standin.py are needed";

            // The pack list at start makes the pack known; its own reply brings its names.
            ASSERT_TRUE (pumpUntil ([this] { return library.getPackMeta (product, fourPack).isValid(); }, 60000));
            library.getServiceClient().getPresetPackInfo (fourPack);
            ASSERT_TRUE (pumpUntil ([this] { return library.getPackMeta (product, fourPack).getChildWithName ("presets").getNumChildren() == 4; }, 60000));
        }

        static juce::File presetFile (const juce::String& pack, const juce::String& name)
        {
            return SharedFolders::getUserFolder ("Presets").getChildFile (juce::String (product) + "/" + pack + "/" + name + ".fx");
        }

        /** Pumps while the pack downloads and notes each progress value once, in order. */
        juce::Array<float> followProgress (int timeoutMs = 30000)
        {
            juce::Array<float> seen;
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

            while (juce::Time::getMillisecondCounter() < end)
            {
                // Read before the progress: once the download has ended, its progress is final.
                const auto downloading = library.isDownloadingPack (fourPack);
                const auto p = library.getPackDLProgress();
                if (seen.isEmpty() || seen.getLast() != p)
                    seen.add (p);

                if (! downloading)
                    break;

                pumpMessages (5);
            }

            return seen;
        }

        static constexpr const char* product = "Lumenara Synth";
        static constexpr int fourPack = 103;

        LogCapture log;
        StandinServer standin;
        LibraryManager library;
    };
}

TEST_F (PackDownloads, APackOfFourReportsEachStepAndFetchesWhatBelongsToIt)
{
    // Each look-up takes long enough for every step of the progress to be seen.
    juce::StringPairArray slow;
    slow.set ("delay_ms", "300");
    standin.misbehave ("presets/get_preset/", "slow", -1, slow);

    ChangeCounter changes (library);
    library.downloadPack (product, fourPack);
    EXPECT_TRUE (library.isDownloadingPack (fourPack));
    EXPECT_FALSE (library.isDownloadingPack (101));

    const auto progress = followProgress();
    EXPECT_EQ (progress, juce::Array<float> ({ 0.0f, 0.25f, 0.5f, 0.75f, 1.0f }));
    EXPECT_FALSE (library.isDownloadingPack (fourPack));
    EXPECT_TRUE (pumpUntil ([&] { return changes.count > 0; }));

    for (auto* name : { "Four Preset 1", "Four Preset 2", "Four Preset 3" })
        EXPECT_TRUE (presetFile ("Four Pack", name).existsAsFile()) << name;

    // The name the service places in another pack is neither fetched nor an error.
    EXPECT_FALSE (presetFile ("Four Pack", "Standin Preset 01").exists());
    EXPECT_FALSE (presetFile ("Night Pack", "Standin Preset 01").exists());
    EXPECT_EQ (standin.requestsTo ("presets/get_preset/").size(), 4);

    // The assets: a clip, and a sample bank whose description follows it.
    const auto media = SharedFolders::getUserFolder ("Downloads/API/Media/1/Lumenara Synth");
    EXPECT_TRUE (media.getChildFile ("clips/Loop 01.wav").existsAsFile());
    EXPECT_TRUE (media.getChildFile ("banks/Four Bank_sample.flac").existsAsFile());

    const auto bankRequests = [&]
    {
        juce::StringArray names;
        for (auto& r : standin.requestsTo ("presets/download_preset/"))
            if (const auto fields = StandinServer::fieldsOf (r); fields["product_name"] == "SFZ")
                names.add (fields["preset_name"]);
        return names;
    };

    ASSERT_TRUE (pumpUntil ([&] { return ! bankRequests().isEmpty(); }, 60000));

    // The description does not exist on the service: it is asked for once, not again at every
    // message the failure brings.
    pumpMessages (500);
    EXPECT_EQ (bankRequests(), juce::StringArray ("Four Bank"));
}

TEST_F (PackDownloads, CancellingEndsTheDownloadQuietly)
{
    juce::StringPairArray slow;
    slow.set ("delay_ms", "400");
    standin.misbehave ("presets/get_preset/", "slow", -1, slow);

    library.downloadPack (product, fourPack);
    ASSERT_TRUE (pumpUntil ([this] { return library.getPackDLProgress() >= 0.25f; }, 60000));

    library.cancelPackDownload();
    ASSERT_TRUE (pumpUntil ([this] { return ! library.isDownloadingPack (fourPack); }, 60000));
    pumpMessages (500);

    EXPECT_LT (library.getPackDLProgress(), 1.0f);
    EXPECT_LE (standin.requestsTo ("presets/get_preset/").size(), 2);
    EXPECT_FALSE (presetFile ("Four Pack", "Four Preset 3").exists());
}

TEST_F (PackDownloads, WithoutAProductNothingStartsAndTheRunningDownloadStops)
{
    juce::StringPairArray slow;
    slow.set ("delay_ms", "400");
    standin.misbehave ("presets/get_preset/", "slow", -1, slow);

    library.downloadPack (product, fourPack);
    library.downloadPack ({}, 12);

    ASSERT_TRUE (pumpUntil ([this] { return ! library.isDownloadingPack (fourPack); }, 60000));
    EXPECT_FALSE (library.isDownloadingPack (12));
    EXPECT_LT (library.getPackDLProgress(), 1.0f);
}

} // namespace packDownloaderTest

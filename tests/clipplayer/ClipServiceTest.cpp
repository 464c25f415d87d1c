// Clips from the service stand-in: a store clip found in the preset browser's audio results
// downloads into the player and plays; a preview gives way to the full clip once owned; a clip
// the service does not know is uploaded when the scene is saved.

#include "ClipTestSupport.h"

#include "library/LibraryManager.h"
#include "presets/BrowserShared.h"
#include "presets/PresetItem.h"
#include "presets/SearchCols.h"
#include "support/StandinServer.h"

namespace clipServiceTest
{
using namespace lumenara::test;

namespace
{
    juce::MouseEvent doubleClickOn (juce::Component& c)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> p (5.0f, 5.0f);
        return { juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys(),
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, now, p, now, 2, false };
    }

    struct SignedIn
    {
        SignedIn()  { shared->getUserData().setProperty ("id", 7, nullptr).setProperty ("email", "ann@example.org", nullptr); }
        ~SignedIn() { shared->getUserData().removeAllProperties (nullptr); }
        juce::SharedResourcePointer<MySharedData> shared;
    };

    juce::String mediaLink (const StandinServer& standin, const juce::String& file)
    {
        return standin.getBase() + "API/Media/1/Lumenara%20Synth/clips/" + juce::URL::addEscapeChars (file, false);
    }

    /** The level of what the player gives after a launch. */
    float levelAfterLaunch (PlayerRig& rig)
    {
        rig.press (SamplePlayer::launchParam);
        const auto out = rig.run (9600);
        float peak = 0.0f;
        for (auto v : out)
            peak = juce::jmax (peak, std::abs (v));
        return peak;
    }
}

TEST (ClipService, AClipFromTheBrowsersAudioResultsLoadsAndPlays)
{
    StandinServer standin;
    ASSERT_TRUE (standin.isRunning());
    PlayerRig rig;

    API_Adaptor searchClient;
    searchClient.searchParameters.kind = SearchParameters::audioClipSearch;
    SearchCols cols (&rig.player, searchClient);
    cols.setSize (400, 600);

    juce::ValueTree results ("results");
    cols.linkSearchResults (results);
    juce::ValueTree pack ("pack");
    pack.setProperty ("name", "All", nullptr);
    juce::ValueTree clip ("object");
    clip.setProperty ("title", "Loop 04", nullptr).setProperty ("id", 1004, nullptr)
        .setProperty ("preview_link", mediaLink (standin, "Loop 04_p.mp3"), nullptr);
    pack.getOrCreateChildWithName ("presets", nullptr).appendChild (clip, nullptr);
    results.getOrCreateChildWithName ("packs", nullptr).appendChild (pack, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return cols.getPresetColumn().getNumRows() == 1; }));

    const auto file = BrowserShared::getLocalFileForDownload (SearchCols::getAssetURL (clip));
    ASSERT_FALSE (file.exists());

    // A double click fetches the clip through the player's own client; it loads on arrival.
    cols.mouseDoubleClick (doubleClickOn (*cols.getPresetColumn().getRow (0)));
    ASSERT_TRUE (pumpUntil ([&] { return rig.player.getClip().hasAudio(); }, 20000));
    rig.settle();
    EXPECT_EQ (rig.player.getClip().getFile(), file);
    EXPECT_TRUE (rig.player.loadedAudioIsPreview());
    EXPECT_FALSE (rig.player.isPresetOwned());
    EXPECT_GT (levelAfterLaunch (rig), 0.3f);

    // Once on disk, a double click loads it at once.
    rig.player.clear();
    cols.mouseDoubleClick (doubleClickOn (*cols.getPresetColumn().getRow (0)));
    EXPECT_TRUE (rig.settle());
    EXPECT_TRUE (rig.player.getClip().hasAudio());
}

TEST (ClipService, AnOwnedPreviewGivesWayToTheFullClip)
{
    StandinServer standin;
    PlayerRig rig;
    auto& p = rig.player;

    // The preview of a store clip, as a user who does not own it has it.
    auto preview = BrowserShared::getLocalFileForDownload (juce::URL (mediaLink (standin, "Loop 07_p.mp3")));
    p.apiAdaptor.download (juce::URL (mediaLink (standin, "Loop 07_p.mp3")));
    ASSERT_TRUE (pumpUntil ([&] { return p.getClip().hasAudio(); }, 20000));
    rig.settle();
    ASSERT_TRUE (p.loadedAudioIsPreview());

    juce::ValueTree asset ("clip");
    asset.setProperty ("id", 1007, nullptr).setProperty ("title", "Loop 07", nullptr)
         .setProperty ("preview_link", mediaLink (standin, "Loop 07_p.mp3"), nullptr);
    p.addAssetMetaData (asset, true);

    // Bought with the user's credit: the full clip is fetched and replaces the preview.
    SignedIn ann;
    standin.setBalance (7, 20.0);
    p.purchaseCurrentClip();
    const auto full = pumpUntil ([&] { return p.getClip().getFile().getFileName() == "Loop 07.wav" && p.getClip().hasAudio(); }, 20000);
    if (! full)
        for (const auto& r : standin.requests())
            ADD_FAILURE() << juce::JSON::toString (r, true);
    ASSERT_TRUE (full);
    rig.settle();
    EXPECT_TRUE (p.isPresetOwned());
    EXPECT_FALSE (preview.exists()) << "the preview goes once the full clip is there";
    EXPECT_EQ (standin.requestsTo ("clip/purchase/").size(), 1);
}

TEST (ClipService, AClipTheServiceDoesNotKnowIsUploadedWithTheScene)
{
    StandinServer standin;
    SignedIn ann;
    PlayerRig rig;

    const auto file = makeTempFolder ("upload").getChildFile ("My Hit.wav");
    ASSERT_TRUE (writeAudioFile (file, sine (2, 4800, 48000.0, 300.0, 0.5f), 48000.0));
    ASSERT_TRUE (rig.loadFile (file));

    juce::MemoryBlock state;
    rig.player.getStateInformation (state);

    const auto uploads = standin.requestsTo ("clip/upload_audio/");
    ASSERT_EQ (uploads.size(), 1);
    const auto fields = StandinServer::fieldsOf (uploads[0]);
    EXPECT_EQ (fields["pack"], "User");
    EXPECT_EQ (fields["user_id"], "7");
}

} // namespace clipServiceTest

// The library's service client against the local stand-in: replies merged into the
// catalogue, archives installed, and the local search.

#include "LibraryTestSupport.h"

#include "support/StandinServer.h"

namespace libraryRepliesTest
{
using namespace lumenara::test;

namespace
{
    struct LibraryReplies : FreshLibraryFolders
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test waits out its long
        // timeouts without a server. The library member has already been constructed by then.
        void SetUp() override { ASSERT_TRUE (standin.isRunning()) << "python3 and tools/service-standin/standin.py are needed"; }

        juce::File downloaded (const juce::String& mediaPath) const
        {
            // A download's place mirrors the path of its address: API/Media/packs/night-pack.zip
            // lands under the same folders inside Downloads.
            return SharedFolders::getUserFolder ("Downloads").getChildFile ("API/Media/" + mediaPath);
        }

        bool logged (const juce::String& text)
        {
            // Compares whole lines, case included; a part of a line does not count.
            return log.getLines().contains (text);
        }

        // The order of these members matters. The log and the server are built before the library,
        // whose start already sends requests, and they are destroyed after it.
        LogCapture log;
        StandinServer standin;
        LibraryManager library;
    };
}

TEST_F (LibraryReplies, TheStartAsksForTheProductsPacksAndFilesThem)
{
    // Looked up afresh on each call: a handle taken before the product's node exists would stay
    // invalid however long the test waited.
    const auto packs = [this] { return library.getPacks().getChildWithName ("Lumenara Synth"); };
    ASSERT_TRUE (pumpUntil ([&] { return packs().getNumChildren() == 3; }, 60000));

    EXPECT_EQ (packs().getChild (0)["name"].toString(), "Night Pack");
    EXPECT_EQ ((int) library.getPackMeta ("Lumenara Synth", 103)["id"], 103);
    EXPECT_EQ (StandinServer::fieldsOf (standin.requestsTo ("presets/list_packs/")[0])["product"], "Lumenara Synth");

    // A pack's own reply brings its preset names, merged once however often it is read.
    library.getServiceClient().getPresetPackInfo (103);
    const auto four = [this] { return library.getPackMeta ("Lumenara Synth", 103).getChildWithName ("presets"); };
    ASSERT_TRUE (pumpUntil ([&] { return four().getNumChildren() == 4; }, 60000));
    // Leaves time for a repeated merge to show itself as more than four names.
    pumpMessages (200);
    EXPECT_EQ (four().getNumChildren(), 4);
}

TEST_F (LibraryReplies, ADownloadedPackInstallsAnnouncesAndGoes)
{
    const auto archive = downloaded ("packs/night-pack.zip");
    const auto clip = downloaded ("1/Lumenara Synth/clips/Loop 02.wav");

    library.downloadFile (standin.address ("API/Media/packs/night-pack.zip"));
    // The escaped spaces of the address must come out as plain spaces in the file name, as in the
    // clip path above.
    library.downloadFile (standin.address ("API/Media/1/Lumenara%20Synth/clips/Loop%2002.wav"));

    ASSERT_TRUE (pumpUntil ([&] { return logged ("New Presets Installed"); }, 60000));
    // Waited for apart from the log line, since the clip's download and the archive's removal may
    // finish later than the install message.
    ASSERT_TRUE (pumpUntil ([&] { return clip.existsAsFile() && ! archive.exists(); }, 60000));

    const auto root = SharedFolders::getUserRoot();
    // One archive feeds two places: its presets go below the product's name and the pack's, its
    // samples below the pack's name alone.
    EXPECT_TRUE (root.getChildFile ("Presets/Lumenara Synth/Night Pack/Standin Preset 01.fx").existsAsFile());
    EXPECT_TRUE (root.getChildFile ("Samples/Night Pack/Night Loop.wav").existsAsFile());

    // Only archives are installed and removed; the clip stays where it landed.
    pumpMessages (300);
    EXPECT_TRUE (clip.existsAsFile());
    EXPECT_EQ (log.getLines().joinIntoString ("|").indexOf ("Install Failed"), -1);
}

TEST_F (LibraryReplies, AnArchiveThatLandsWhileTheMessageThreadIsHeldStillInstalls)
{
    // The archive lands and its reply waits for the message thread longer than replies live;
    // the client prunes its cache meanwhile, as its worker does when it stops.
    juce::MemoryBlock zip;
    ASSERT_TRUE (standin.address ("API/Media/packs/night-pack.zip").readEntireBinaryStream (zip));
    const auto archive = downloaded ("packs/night-pack.zip");
    ASSERT_TRUE (archive.getParentDirectory().createDirectory());
    ASSERT_TRUE (archive.replaceWithData (zip.getData(), zip.getSize()));

    auto& client = library.getServiceClient();
    API_Adaptor::Response landed;
    landed.url = juce::URL (archive);
    landed.text = archive.getFullPathName();
    landed.code = 200;
    landed.time = juce::Time::getMillisecondCounter() - 6000;
    client.addResponse (landed);
    // Pruning comes before any message is pumped, so the reply has been added but not yet handled.
    // The install must therefore not depend on finding it in the client's cache.
    client.removeOldResponses();

    ASSERT_TRUE (pumpUntil ([&] { return logged ("New Presets Installed"); }, 60000));
    EXPECT_TRUE (SharedFolders::getUserRoot().getChildFile ("Presets/Lumenara Synth/Night Pack/Standin Preset 01.fx").existsAsFile());
    EXPECT_FALSE (archive.exists());
}

TEST_F (LibraryReplies, AnArchiveThatMayNotBeInstalledFailsLoudlyAndStillGoes)
{
    const auto root = SharedFolders::getUserRoot();
    root.getChildFile ("Settings").createDirectory();
    // Gives the archive something to overwrite; the unchanged text further down shows that nothing
    // was written over it.
    root.getChildFile ("Settings/user").replaceWithText ("the user's data");

    library.downloadFile (standin.address ("API/Media/packs/evil-settings.zip"));

    ASSERT_TRUE (pumpUntil ([&] { return logged ("Install Failed"); }, 60000));
    EXPECT_TRUE (pumpUntil ([&] { return ! downloaded ("packs/evil-settings.zip").exists(); }, 60000));
    EXPECT_EQ (root.getChildFile ("Settings/user").loadFileAsString(), "the user's data");
    // The refusal covers the whole archive: no half-installed pack may be left among the presets.
    EXPECT_FALSE (root.getChildFile ("Presets/Lumenara Synth/Evil Pack").exists());

    // Not a web address: nothing is fetched.
    library.downloadFile (juce::URL (juce::File ("/etc/passwd")));
    pumpMessages (200);
    EXPECT_TRUE (standin.requestsTo ("etc/passwd").isEmpty());
}

TEST_F (LibraryReplies, ABoughtClipIsMarkedOwned)
{
    juce::ValueTree user ("userData", { { "id", 7 }, { "email", "ann@example.org" } });
    API_Adaptor::setUserData (user);

    library.addOrUpdateAsset (juce::ValueTree ("clip", { { "id", 1004 }, { "title", "Loop 04" } }));
    EXPECT_FALSE (library.isClipOwned (1004));

    library.getServiceClient().purchaseAudioClip (1004);
    EXPECT_TRUE (pumpUntil ([&] { return library.isClipOwned (1004); }, 60000));

    // The user data is static and not part of the fixture, so without this it would carry over
    // into later tests in the same process.
    API_Adaptor::setUserData (juce::ValueTree ("userData"));
}

TEST_F (LibraryReplies, ANumberOutOfRangeInAReplyCountsAsMissing)
{
    library.addOrUpdateAsset (juce::ValueTree ("clip", { { "id", 1004 }, { "title", "Loop 04" } }));
    // A count that stays the same shows that the bad number was not taken for the id of some
    // unknown clip.
    const auto clipsAskedAbout = [this] { return standin.requestsTo ("clip/get_audio_info/").size(); };

    // 4294968300 is 1004 past 2^32, where a plain cast to int lands; 1e999 is infinite.
    struct Case { const char* path; const char* reply; const char* titleAdded; };
    // Cut to 32 bits, the first number would mark the clip added above as owned, and 4294968301
    // would become 1005 and bring in a clip titled "Far". Purchase replies carry no title, hence
    // the null.
    const Case cases[] = {
        { "clip/purchase/",       R"({"clip_id": 4294968300, "balance": 19})",  nullptr },
        { "clip/purchase/",       R"({"clip_id": 1e999})",                       nullptr },
        { "clip/purchase/",       R"({"clip_id": -1e999})",                      nullptr },
        { "clip/get_audio_info/", R"({"id": 4294968301, "title": "Far"})",       "Far" },
        { "clip/get_audio_info/", R"({"id": 1e999, "title": "Farther"})",        "Farther" },
    };

    for (const auto& c : cases)
    {
        const auto before = clipsAskedAbout();
        library.getServiceClient().saveResponse (standin.address (c.path), c.reply);
        pumpMessages (300);

        EXPECT_FALSE (library.isClipOwned (1004)) << c.reply;
        EXPECT_EQ (clipsAskedAbout(), before) << c.reply << ": a clip that is missing is asked about";

        if (c.titleAdded != nullptr)
        {
            const juce::ScopedLock sl (library.getLock());
            // Searched by title, because the number in the reply is no usable key.
            EXPECT_FALSE (library.getSamples().getChildWithProperty ("title", c.titleAdded).isValid()) << c.reply;
        }
    }

    // The same reply with a number in range does what it always did.
    library.getServiceClient().saveResponse (standin.address ("clip/purchase/"), R"({"clip_id": 1004, "balance": 19})");
    // This also proves the cases above: they would pass just as well if a reply saved this way had
    // no effect at all.
    EXPECT_TRUE (pumpUntil ([&] { return library.isClipOwned (1004); }, 10000));
}

TEST_F (LibraryReplies, TheLocalSearchLooksAtTitleArtistAlbumAndTempo)
{
    ASSERT_TRUE (settle (library));
    {
        const juce::ScopedLock sl (library.getLock());
        library.getSamples().appendChild (juce::ValueTree ("Sample", { { "title", "Kick" }, { "artist", "Drums" } }), nullptr);
        // Differs from the entry above in its lower-case type and in a tempo kept as text. The
        // search for 128 can reach it through the tempo alone.
        library.getSamples().appendChild (juce::ValueTree ("sample", { { "title", "Loop 1" }, { "tempo", "128" } }), nullptr);
        library.getTracks().appendChild (juce::ValueTree ("Track", { { "title", "Song" }, { "album", "Live Drums" } }), nullptr);
    }

    SearchParameters search;
    const auto titlesFor = [&] (const juce::String& text)
    {
        // Only the text changes between calls; the other settings in search carry over.
        search.searchText = text;
        juce::StringArray titles;
        for (const auto& r : library.searchAudio (search))
            titles.add (r["title"].toString());
        return titles.joinIntoString (",");
    };

    // Kick matches by artist and Song by album, whatever the case of the letters, and samples come
    // before tracks.
    EXPECT_EQ (titlesFor ("drums"), "Kick,Song");
    EXPECT_EQ (titlesFor ("128"), "Loop 1");
    EXPECT_EQ (titlesFor (""), "Kick,Loop 1,Song");

    // The library keeps copies of its own of every match, until a caller empties them.
    const auto kept = library.getSearchResults();
    // The three searches gave 2, 1 and 3 matches. They are added up with repeats, so index 5 is
    // the last match of the last search.
    EXPECT_EQ (kept.getNumChildren(), 6);
    EXPECT_EQ (kept.getChild (5)["title"].toString(), "Song");
    EXPECT_NE (kept.getChild (5), library.getTracks().getChild (0));

    // The text is still the empty one that matched everything, so the missing result comes from
    // this switch alone.
    search.searchLibrary = false;
    EXPECT_FALSE (library.searchAudio (search).isValid());
    EXPECT_EQ (library.searchForPlugs (search).getNumChildren(), 0);
}

TEST_F (LibraryReplies, TheOnlineSearchRunsOnTheLibrarysClientOnlyWhenAsked)
{
    auto& client = library.getServiceClient();
    const auto searchAudio = [this] { return standin.requestsTo ("audioclip/search_audio/"); };
    const auto isSearchReply = [] (const API_Adaptor::Response& r) { return r.url.toString (false).endsWith ("audioclip/search_audio/"); };
    // The requests made at the start must be over, or isBusy below would report them instead of
    // the search.
    ASSERT_TRUE (pumpUntil ([&] { return ! client.isBusy(); }, 60000));

    SearchParameters search;
    search.searchText = "Loop 0";
    search.searchOnline = false;
    library.searchOnline (search);
    EXPECT_FALSE (client.isBusy());

    search.searchOnline = true;
    library.searchOnline (search);
    EXPECT_EQ (library.getLastSearchParams().searchText, "Loop 0");
    ASSERT_TRUE (pumpUntil ([&] { const auto r = client.getResponses(); return std::any_of (r.begin(), r.end(), isSearchReply); }, 60000));

    // Exactly one request: the call with searchOnline off has left none behind.
    ASSERT_EQ (searchAudio().size(), 1);
    EXPECT_EQ (StandinServer::fieldsOf (searchAudio()[0])["search"], "Loop 0");

    // Its reply stays with the client: the library's own results hold local matches only.
    pumpMessages (200);
    EXPECT_EQ (library.getSearchResults().getNumChildren(), 0);
}

} // namespace libraryRepliesTest

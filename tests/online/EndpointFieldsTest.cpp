#include "support/StandinServer.h"

#include "online/API_Adaptor.h"
#include "online/ServiceEndpoint.h"

#include "framework/CrashLog.h"
#include "support/MessagePump.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace endpointFieldsTest
{
using lumenara::test::StandinServer;
using lumenara::test::pumpUntil;

namespace
{
    struct EndpointFields : ::testing::Test
    {
        EndpointFields()  { API_Adaptor::setUserData (user); }

        void SetUp() override { ASSERT_TRUE (standin.isRunning()) << "python3 and tools/service-standin/standin.py are needed"; }

        /** The requests the stand-in got for a path, once the queue has sent n of them. */
        juce::Array<juce::var> sent (const juce::String& path, int n = 1)
        {
            // The result is not checked: after a timeout the list is simply too short, and the
            // caller's own check reports it. The pumping afterwards gives a surplus request time
            // to show up, so that counts can be compared exactly.
            pumpUntil ([&] { return standin.requestsTo (path).size() >= n; }, 60000);
            lumenara::test::pumpMessages (100);
            return standin.requestsTo (path);
        }

        juce::String fieldsOfLast (const juce::String& path, int n = 1)
        {
            const auto list = sent (path, n);
            // The text in brackets keeps a missing request apart from one that was sent without
            // fields.
            return list.isEmpty() ? juce::String ("(nothing sent)") : StandinServer::fieldNamesOf (list.getLast()).joinIntoString (",");
        }

        // The tests go on changing this tree after the constructor has handed it over, and count
        // on the client seeing the change. Copies of a ValueTree share their data, so a deep copy
        // made on the way would break them.
        juce::ValueTree user { "userData" };
        StandinServer standin;
        API_Adaptor client;
    };
}

TEST_F (EndpointFields, TheDefaultAudioSearchBody)
{
    client.searchAudio ({});
    const auto requests = sent ("audioclip/search_audio/");
    ASSERT_EQ (requests.size(), 1);
    // The raw body is compared, which also fixes the order of the fields, the encoding of the
    // space and the sending of an empty search.
    EXPECT_EQ (requests[0]["body"].toString(), "search=&searchPlatform=Lumenara%20Synth&page=1");
}

TEST_F (EndpointFields, SearchFieldsFollowTheirConditions)
{
    user.setProperty ("email", "ann@example.org", nullptr);

    struct Case { std::function<void (SearchParameters&)> set; int kind; const char* fields; };
    // The strings list the fields in the order they are sent. For kind 0 a range of 79.9 to 84
    // sends neither limit and 80 to 85 sends both, while kind 1 sends even a low limit of -5. An
    // id takes the place of a name: packId 12 with the name Drums gives pack_id and no pack_name.
    // With a pageCount of 0 the page is left out. The user's address is called email, but
    // user_email for kind 2.
    const Case cases[] = {
        { [] (auto& p) { p.bpmLow = 79.9f; p.bpmHigh = 84.0f; },             0, "search,searchPlatform,page,email" },
        { [] (auto& p) { p.bpmLow = 80.0f; p.bpmHigh = 85.0f; },             0, "search,searchPlatform,page,bpm_low,bpm_high,email" },
        { [] (auto& p) { p.packId = 12; p.packName = "Drums"; },             0, "search,searchPlatform,pack_id,page,email" },
        { [] (auto& p) { p.packName = "Drums"; p.type = "loop"; p.genre = "house"; }, 0, "search,searchPlatform,pack_name,page,type,genre,email" },
        { [] (auto& p) { p.artistId = 7; p.artistName = "Ann"; p.pageCount = 0; }, 0, "search,searchPlatform,artist,email" },
        { [] (auto& p) { p.bpmLow = -5.0f; p.pageCount = 0; },               1, "search,searchPlatform,bpm_low,email" },
        { [] (auto&) {},                                                     2, "product_name,user_email,page" },
        { [] (auto& p) { p.searchText = "pad"; p.packId = 3; p.ownedOnly = true; }, 2, "product_name,user_email,page,pack_id,search,owned_only" },
        { [] (auto&) {},                                                     3, "search,product_name,page,email" },
    };

    const char* paths[] = { "audioclip/search_audio/", "pack/search/", "presets/get_presets/", "presets/search_packs/" };
    // One running total for each path, as the log keeps the earlier cases: the fifth row waits for
    // 5 requests to its path, the sixth, the first of kind 1, for 1.
    int count[4] = {};

    for (const auto& c : cases)
    {
        SearchParameters p;
        c.set (p);
        p.kind = c.kind;
        client.refreshSearch (p, false);
        EXPECT_EQ (fieldsOfLast (paths[c.kind], ++count[c.kind]), c.fields) << paths[c.kind] << " case " << count[c.kind];
    }

    // The indexes follow the order of the kind 0 rows above: 1 is the range from 80, 2 the pack
    // and 4 the artist. Moving a row moves them too. A whole number is sent without a decimal
    // point.
    const auto bpm = StandinServer::fieldsOf (standin.requestsTo ("audioclip/search_audio/")[1]);
    EXPECT_EQ (bpm["bpm_low"], "80");
    EXPECT_EQ (StandinServer::fieldsOf (standin.requestsTo ("audioclip/search_audio/")[2])["pack_id"], "12");
    EXPECT_EQ (StandinServer::fieldsOf (standin.requestsTo ("audioclip/search_audio/")[4])["artist"], "7");
    EXPECT_EQ (API_Adaptor::formatNumber (92.5f), "92.5");
}

TEST_F (EndpointFields, PagingStopsAtTheLastPage)
{
    SearchParameters p;
    p.page = 2;
    p.pageCount = 3;
    client.refreshSearch (p, false);
    client.nextPageOfSearchResults();   // page 3 of 3
    client.nextPageOfSearchResults();   // nothing: the last page is reached

    const auto requests = sent ("audioclip/search_audio/", 2);
    lumenara::test::pumpMessages (300);
    // Asked from the server again, since the list above was copied before the extra pumping and
    // could not show a third request.
    ASSERT_EQ (standin.requestsTo ("audioclip/search_audio/").size(), 2);
    EXPECT_EQ (StandinServer::fieldsOf (requests[1])["page"], "3");
    EXPECT_EQ (client.searchParameters.page, 3);

    // The service's own paging: page 3 of the 25 clips holds the last five.
    const auto reply = client.getMostRecentResponseOfType (standin.address ("audioclip/search_audio/"));
    EXPECT_EQ (reply.tree.getChildWithName ("clips").getNumChildren(), 5);
    EXPECT_EQ ((int) reply.tree.getChildWithName ("pagination")["pages"], 3);

    // A kind no search has stores the record and sends nothing.
    p.kind = 4;
    // The reply to page 3 was still held a moment ago; after this call no replies are left,
    // although no new search was sent.
    client.refreshSearch (p, true);
    EXPECT_EQ (client.searchParameters.kind, 4);
    EXPECT_EQ (client.getNumResponses(), 0);
}

TEST_F (EndpointFields, TheMakerPrefixGoesOnlyWhenItIsThere)
{
    // What goes is VQ in capitals with the space after it: VQ Pad becomes Pad, while VQPad lacks
    // the space and vq Pad the capitals. The checks below rely on the requests going out in the
    // order of the calls.
    for (auto* name : { "VQ Pad", "VQPad", "vq Pad" })
        client.checkOnlineForPresets (name);

    const auto requests = sent ("presets/get_presets/", 3);
    ASSERT_EQ (requests.size(), 3);
    EXPECT_EQ (StandinServer::fieldsOf (requests[0])["product_name"], "Pad");
    EXPECT_EQ (StandinServer::fieldsOf (requests[1])["product_name"], "VQPad");
    EXPECT_EQ (StandinServer::fieldsOf (requests[2])["product_name"], "vq Pad");
}

TEST_F (EndpointFields, PresetUploadsAndUpdatesLeaveOutWhatIsNotForTheService)
{
    user.setProperty ("email", "ann@example.org", nullptr);
    const auto file = lumenara::test::makeTempFolder ("upload").getChildFile ("Glass.fx");
    file.replaceWithText ("<Preset/>");

    // Each property stands for one rule of the upload: the name is sent, the state, Owned and the
    // empty tags are left out, and the id of the asset child goes as asset_id. The product version
    // is written into this tree by the upload itself, so the caller's preset changes.
    juce::ValueTree preset ("Preset");
    preset.setProperty ("preset_name", "Glass", nullptr);
    preset.setProperty ("state", "00 01", nullptr);
    preset.setProperty ("Owned", 1, nullptr);
    preset.setProperty ("tags", "", nullptr);
    preset.getOrCreateChildWithName ("asset", nullptr).setProperty ("id", 7, nullptr);

    const auto reply = client.uploadPreset (preset, file, true);
    EXPECT_TRUE (reply.isValid()) << client.getLastError();
    EXPECT_TRUE (reply.hasProperty ("id"));
    EXPECT_EQ (preset["product_version"].toString(), "9.09");

    const auto upload = sent ("presets/upload_preset/")[0];
    EXPECT_EQ (StandinServer::fieldNamesOf (upload).joinIntoString (","), "preset_name,product_version,asset_id,user_email");
    EXPECT_EQ (StandinServer::fieldsOf (upload)["asset_id"], "7");
    EXPECT_EQ (upload["files"][0]["name"].toString(), "preset_file");
    EXPECT_EQ (upload["files"][0]["content_type"].toString(), "txt");

    // An asset without an id sends none; a missing file sends nothing.
    preset.getChildWithName ("asset").removeProperty ("id", nullptr);
    client.uploadPreset (preset, file, true);
    EXPECT_FALSE (StandinServer::fieldNamesOf (sent ("presets/upload_preset/", 2)[1]).contains ("asset_id"));
    EXPECT_FALSE (client.uploadPreset (preset, file.getSiblingFile ("missing.fx"), true).isValid());

    // The update keeps back only "state" exactly, and "owned" in any case.
    preset.setProperty ("State", "kept", nullptr);
    client.updatePreset (5, preset, true);
    const auto update = StandinServer::fieldNamesOf (sent ("presets/update/")[0]);
    // Property names and StringArray::contains both tell capitals apart, so State and state are
    // two properties here and two different answers.
    EXPECT_TRUE (update.contains ("State"));
    EXPECT_FALSE (update.contains ("state") || update.contains ("Owned"));
    EXPECT_EQ (update[0], "preset_id");
}

TEST_F (EndpointFields, ClipLookupsAndUploads)
{
    // The file name keeps only the characters the service matches on.
    user.setProperty ("email", "", nullptr);
    // The brackets and the & are dropped, but the spaces on both sides of the & stay, which leaves
    // two in a row before Co.wav.
    client.getClipInfoForFilename ("My Loop (120) & Co.wav", true, {});
    const auto byName = StandinServer::fieldsOf (sent ("clip/get_audio_info/")[0]);
    EXPECT_EQ (byName["filename"], "My Loop 120  Co.wav");
    EXPECT_TRUE (byName.containsKey ("email"));   // present, even empty

    client.getClipInfo (0, true, false);           // no clip: nothing sent
    client.getClipInfo (1003, true, true);
    const auto byId = sent ("clip/get_audio_info/", 2);
    // One lookup by name and one for clip 1003; a request for clip 0 would make it three.
    ASSERT_EQ (byId.size(), 2);
    EXPECT_EQ (StandinServer::fieldNamesOf (byId[1]).joinIntoString (","), "id,owned");   // an empty e-mail is not sent

    const auto known = client.getClipInfoForFilename ("Loop 03.wav", true, {});
    EXPECT_EQ (known["id"].toString(), "1003");

    // Uploads: a signed-in user, a file of at most 200000000 bytes.
    const auto folder = lumenara::test::makeTempFolder ("clips");
    const auto loop = folder.getChildFile ("my_loop.wav");
    loop.replaceWithText ("RIFF");
    EXPECT_FALSE (client.uploadAudio (loop, {}, true).isValid());
    EXPECT_TRUE (client.getLastError().contains ("signed in"));

    // The id alone makes the user count as signed in: the e-mail is still empty when the next
    // upload goes through.
    user.setProperty ("id", 7, nullptr);
    const auto uploaded = client.uploadAudio (loop, "Drum Pack", true);
    EXPECT_TRUE (uploaded.hasProperty ("id")) << client.getLastError();
    const auto upload = sent ("clip/upload_audio/")[0];
    EXPECT_EQ (StandinServer::fieldsOf (upload)["title"], "My Loop");
    EXPECT_EQ (upload["files"][0]["content_type"].toString(), "audio/wav");

    const auto big = folder.getChildFile ("big.wav");
    big.create();
    // One byte over the limit, the smallest size that must be refused. Setting the length avoids
    // writing all those bytes.
    std::filesystem::resize_file (big.getFullPathName().toStdString(), (std::uintmax_t) API_Adaptor::maxAudioUploadBytes + 1);
    EXPECT_FALSE (client.uploadAudio (big, {}, true).isValid());
    EXPECT_TRUE (client.getLastError().contains ("too large"));
    // Still the one good upload, so the signed-out and the oversized tries were both stopped
    // before anything was sent.
    EXPECT_EQ (standin.requestsTo ("clip/upload_audio/").size(), 1);
}

TEST_F (EndpointFields, AccountRequests)
{
    EXPECT_FALSE (client.getUserInfo (0, true).isValid());
    const auto info = client.getUserInfo (7, true);
    EXPECT_EQ (info.getType().toString(), "userData");
    EXPECT_EQ (info["email"].toString(), "ann@example.org");

    user.setProperty ("email", "ann@example.org", nullptr);
    juce::ValueTree edits ("info");
    edits.setProperty ("name", "Ann E.", nullptr);
    // Empty on purpose: the fields checked below hold the name but no headline.
    edits.setProperty ("headline", "", nullptr);
    client.setUserInfo (edits);
    EXPECT_EQ (fieldsOfLast ("registration/set_user_info/"), "user_email,name");

    // The placeholder address is nobody: it is not sent as the user's.
    user.setProperty ("email", ServiceEndpoint::getPlaceholderEmail(), nullptr);
    client.getPreset (3, true);
    EXPECT_EQ (fieldsOfLast ("presets/get_preset/"), "preset_id");

    const auto ad = client.get_PluginAPI_Ad();
    EXPECT_TRUE (ad.hasProperty ("headline"));
    // The advertisement is returned at once, but its picture is loaded in the background, hence
    // the polling.
    EXPECT_TRUE (pumpUntil ([&] { return API_Adaptor::check_image_downloaded (juce::URL (ad["image_url"].toString())); }, 60000));
}

TEST_F (EndpointFields, ThePasswordGoesToSignInAndNowhereElse)
{
    // The checks below look for horse, the part after the space, so they find the password whether
    // the space is written plainly or encoded.
    const juce::String secret ("correct horse");

    const auto good = client.customer_Login ("ann@example.org", secret);
    EXPECT_EQ ((int) good["id"], 7);
    EXPECT_FALSE (good.hasProperty ("password"));

    const auto wrong = client.customer_Login ("ann@example.org", "wrong " + secret);
    // A rejected password is still a valid reply, with a message in it; a reply that is a web page
    // gives an invalid tree instead.
    EXPECT_TRUE (wrong.hasProperty ("error_message"));

    standin.misbehave ("customer/login/", "html", 1);
    EXPECT_FALSE (client.customer_Login ("ann@example.org", secret).isValid());

    ::setenv ("LUMENARA_SERVICE_URL", ("http://127.0.0.1:" + juce::String (StandinServer::closedPort()) + "/").toRawUTF8(), 1);
    // The closed port makes the connection fail, so the password goes into a request that reaches
    // no server, and the checks below cover what is kept after such a failure. The address is put
    // back afterwards for the requests that follow.
    EXPECT_FALSE (client.customerRegistration ("bo@example.org", "bo", secret).isValid());
    ::setenv ("LUMENARA_SERVICE_URL", standin.getBase().toRawUTF8(), 1);

    // Only the two sign-in requests carried it; nothing the client keeps or tells holds it.
    for (auto& r : client.getResponses())
        EXPECT_FALSE (r.url.toString (true).contains ("horse"));
    EXPECT_FALSE (client.getUnsentRequests().joinIntoString ("\n").contains ("horse"));
    EXPECT_FALSE (client.getLastError().contains ("horse"));
    EXPECT_EQ (standin.requestsTo ("customer/login/").size(), 3);
}

TEST_F (EndpointFields, TheUsagePingGoesOncePerProcess)
{
    // The limit holds for the whole process, not for one client: the second client must stay
    // silent too. A ping from an earlier test in the same program would therefore leave nothing to
    // count here.
    client.pingUsageStats();
    API_Adaptor other;
    other.pingUsageStats();

    EXPECT_EQ (fieldsOfLast ("usage/start_session/"), "user_email,product_name,version,OS,host,region");
    lumenara::test::pumpMessages (300);
    ASSERT_EQ (standin.requestsTo ("usage/start_session/").size(), 1);

    const auto fields = StandinServer::fieldsOf (standin.requestsTo ("usage/start_session/")[0]);
    EXPECT_EQ (fields["user_email"], "");
    EXPECT_EQ (fields["version"], "9.09");
    EXPECT_TRUE (fields["OS"].endsWith (" (64)"));
}

TEST_F (EndpointFields, TheCrashLogGoesOnceAndIsDeletedWhenTheServiceTookIt)
{
    CrashLog::getFile().replaceWithText ("0: frame one\r\n1: frame two");

    API_Adaptor first, second;
    // No call asks for the report; having clients while the file exists is enough. Its removal is
    // the sign that the service took it.
    EXPECT_TRUE (pumpUntil ([] { return ! CrashLog::getFile().exists(); }, 60000));
    EXPECT_FALSE (first.hasPendingCrashLog());

    const auto reports = standin.requestsTo ("crashlogs/report_crash/");
    ASSERT_EQ (reports.size(), 1);
    EXPECT_EQ (StandinServer::fieldNamesOf (reports[0]).joinIntoString (","), "product_name,version,OS,user_email");
    // Without an e-mail the report carries the placeholder address, unlike the usage ping, which
    // sends the field empty.
    EXPECT_EQ (StandinServer::fieldsOf (reports[0])["user_email"], ServiceEndpoint::getPlaceholderEmail());
    EXPECT_EQ (reports[0]["files"][0]["name"].toString(), "crash_file");
    EXPECT_EQ (reports[0]["files"][0]["content_type"].toString(), "text/plain");
}

TEST_F (EndpointFields, TheCrashLogStaysWhenTheServiceDidNotTakeIt)
{
    standin.misbehave ("crashlogs/report_crash/", "drop");
    CrashLog::getFile().replaceWithText ("0: frame one");

    API_Adaptor reporter;
    ASSERT_TRUE (pumpUntil ([&] { return standin.requestsTo ("crashlogs/report_crash/").size() == 1; }, 60000));
    // The request is logged before its failure has been dealt with; this gives the client time to
    // do so, and a wrong deletion time to happen.
    lumenara::test::pumpMessages (500);

    EXPECT_TRUE (CrashLog::getFile().existsAsFile());
    EXPECT_TRUE (reporter.hasPendingCrashLog());
    // A file left here would be reported by the clients of later tests.
    CrashLog::getFile().deleteFile();
}

} // namespace endpointFieldsTest

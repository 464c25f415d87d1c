// Calls and downloads that the service (here the stand-in) answers with a redirect: followed
// where the new address is one the client may contact, refused elsewhere.

#include "support/StandinServer.h"

#include "online/API_Adaptor.h"
#include "online/ServiceConnection.h"
#include "online/ServiceStream.h"

#include "framework/globals.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace redirectsTest
{
using lumenara::test::StandinServer;
using lumenara::test::pumpUntil;

namespace
{
    struct Redirects : ::testing::Test, juce::ChangeListener
    {
        Redirects()
        {
            // Removes clips left by an earlier run, which would otherwise pass for files fetched
            // by this one.
            clipFile (1).getParentDirectory().deleteRecursively();
            API_Adaptor::setUserData (juce::ValueTree ("userData"));
            client.addChangeListener (this);
        }

        ~Redirects() override { client.removeChangeListener (this); }

        void SetUp() override { ASSERT_TRUE (standin.isRunning()) << "python3 and tools/service-standin/standin.py are needed"; }

        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            for (auto& r : client.getResponsesToConsume())
                if (r.isFileDownload())
                    arrived.addIfNotAlreadyThere (juce::File (r.text));
        }

        /** The stand-in under another name of this machine: another server, as far as the
            client can tell. */
        juce::String elsewhere() const
        {
            return standin.getBase().replace ("127.0.0.1", "localhost");
        }

        // The address form, with spaces as %20 and the number padded to two digits: 1 gives
        // "Loop%2001.wav".
        static juce::String clipPath (int n)
        {
            return "API/Media/1/Lumenara%20Synth/clips/Loop%20" + juce::String (n).paddedLeft ('0', 2) + ".wav";
        }

        // Where a download of clipPath (n) ends up: the same path below the Downloads folder, but
        // with plain spaces.
        static juce::File clipFile (int n)
        {
            return SharedFolders::getUserFolder ("Downloads").getChildFile ("API/Media/1/Lumenara Synth/clips")
                       .getChildFile ("Loop " + juce::String (n).paddedLeft ('0', 2) + ".wav");
        }

        void redirect (const juce::String& path, int status, const juce::String& location, int times = 1)
        {
            juce::StringPairArray fields;
            fields.set ("status", juce::String (status));
            fields.set ("location", location);
            standin.misbehave (path, "redirect", times, fields);
        }

        API_Adaptor::Response packInfo()
        {
            return client.makeAPICall (standin.address ("clip/get_pack_info/").withParameter ("id", "201"), true);
        }

        StandinServer standin;
        API_Adaptor client;
        juce::Array<juce::File> arrived;
    };
}

TEST_F (Redirects, ACallGoesOnAsABrowserWouldAGetAfter301To303AndTheSamePostAfter307And308)
{
    // answeredBy and method describe the second request, the one sent after the redirect, and name
    // is what its reply must contain.
    struct Case { int status; juce::String location; const char* answeredBy; const char* method; const char* name; };
    // The locations cover a full address, one from the root, one without a scheme and a relative
    // one. Cutting elsewhere() after its first colon leaves "//localhost:" and the port, so the
    // scheme has to come from the first address. "../../moved/" climbs out of clip/get_pack_info/,
    // and "#part" must not reach the server.
    const Case cases[] = {
        { 301, elsewhere() + "moved/",                          "moved/",              "GET",  "Moved" },
        { 302, "/moved/",                                       "moved/",              "GET",  "Moved" },
        { 303, elsewhere().fromFirstOccurrenceOf (":", false, false) + "moved/", "moved/", "GET", "Moved" },
        { 303, "../../moved/#part",                             "moved/",              "GET",  "Moved" },
        { 307, elsewhere() + "clip/get_pack_info/",             "clip/get_pack_info/", "POST", "Drum Pack" },
        { 308, "/clip/get_pack_info/",                          "clip/get_pack_info/", "POST", "Drum Pack" },
    };

    for (const auto& c : cases)
    {
        const auto what = juce::String (c.status) + " to " + c.location;
        redirect ("clip/get_pack_info/", c.status, c.location);

        // A GET case ends at moved/, which gets its reply here. The POST cases return to the pack
        // address, whose ordinary answer is "Drum Pack".
        if (juce::String (c.method) == "GET")
        {
            juce::StringPairArray moved;
            moved.set ("body", R"({"name": "Moved"})");
            standin.misbehave ("moved/", "reply", 1, moved);
        }

        const auto before = standin.requests().size();
        const auto reply = packInfo();

        EXPECT_FALSE (reply.failed()) << what << ": " << reply.error;
        EXPECT_EQ (reply.tree["name"].toString(), c.name) << what;

        const auto requests = standin.requests();
        // Two requests: the one redirected and the one that followed it. The test stops here if
        // the count is wrong, as the last entry would then be some other request.
        ASSERT_EQ (requests.size(), before + 2) << what;
        const auto& followed = requests.getReference (requests.size() - 1);
        EXPECT_EQ (followed["path"].toString(), c.answeredBy) << what;
        EXPECT_EQ (followed["method"].toString(), c.method) << what;

        // A GET carries no body; a repeated POST carries the fields it had.
        EXPECT_EQ (StandinServer::fieldsOf (followed)["id"], juce::String (c.method) == "POST" ? "201" : "") << what;
        EXPECT_EQ (followed["body"].toString(), juce::String (c.method) == "POST" ? "id=201" : "") << what;
    }
}

TEST_F (Redirects, ACallIsNotFollowedOutOfHttpsOrThisMachineNorPastFiveRedirects)
{
    struct Case { int status; juce::String location; int times; int requestsSent; const char* error; };
    const Case cases[] = {
        { 302, "http://cdn.example.org/moved/",       1, 1, "refused" },
        { 307, "http://127.0.0.1@cdn.example.org/",   1, 1, "refused" },
        { 302, "ftp://127.0.0.1/moved/",              1, 1, "refused" },
        { 302, "file:///etc/passwd",                  1, 1, "refused" },
        { 301, "/moved here/",                        1, 1, "no address" },
        { 302, "",                                    1, 1, "(HTTP 302)" },
        { 307, "/clip/get_pack_info/",                6, 6, "more than 5 redirects" },
    };

    for (const auto& c : cases)
    {
        const auto what = juce::String (c.status) + " to " + c.location.quoted();
        redirect ("clip/get_pack_info/", c.status, c.location, c.times);

        const auto before = standin.requests().size();
        const auto reply = packInfo();

        EXPECT_TRUE (reply.failed()) << what;
        // The failed reply keeps the status of the redirect that was not followed.
        EXPECT_EQ (reply.code, c.status) << what;
        EXPECT_TRUE (reply.error.contains (c.error)) << what << ": " << reply.error;
        // The client's last error names the address that was called, so a log line shows which
        // call failed.
        EXPECT_TRUE (client.getLastError().contains ("clip/get_pack_info/")) << what << ": " << client.getLastError();
        EXPECT_EQ (standin.requests().size(), before + c.requestsSent) << what;

        // The service answered: it is not taken for unreachable.
        EXPECT_TRUE (ServiceConnection::isServiceReachable()) << what;
    }

    // Five redirects, and the sixth address answers.
    redirect ("clip/get_pack_info/", 307, "/clip/get_pack_info/", 5);
    const auto before = standin.requests().size();
    const auto reply = packInfo();
    EXPECT_FALSE (reply.failed()) << reply.error;
    EXPECT_EQ (reply.tree["name"].toString(), "Drum Pack");
    // Five redirected requests and the one that was answered.
    EXPECT_EQ (standin.requests().size(), before + 6);
}

TEST_F (Redirects, AStoreLinkIsFetchedFromTheContentServerItRedirectsTo)
{
    const int statuses[] = { 301, 302, 303, 307, 308 };

    for (int i = 0; i < 5; ++i)
    {
        const auto status = statuses[i];
        // Clips 1 to 5 are asked for and clips 11 to 15 served, so the name under which a file is
        // saved and the content it has can be told apart.
        const auto asked = i + 1, served = i + 11;
        redirect (clipPath (asked).replace ("%20", " "), status, elsewhere() + clipPath (served));

        client.download (standin.address (clipPath (asked)));
        // Waits for the file under the name that was asked for; the redirect must not change where
        // a download is kept.
        ASSERT_TRUE (pumpUntil ([&] { return arrived.contains (clipFile (asked)); }, 60000)) << status << ": " << client.getLastError();

        juce::MemoryBlock expected, got;
        // Fetches the served clip directly for comparison. This adds a request of its own, which
        // is why the one to examine below is the last but one.
        ASSERT_TRUE (standin.address (clipPath (served)).readEntireBinaryStream (expected));
        ASSERT_TRUE (clipFile (asked).loadFileAsData (got));
        EXPECT_EQ (got, expected) << status;

        const auto requests = standin.requests();
        const auto& fetched = requests.getReference (requests.size() - 2);   // before the comparison's own
        EXPECT_EQ (fetched["method"].toString(), "GET") << status;
        EXPECT_EQ (fetched["path"].toString(), clipPath (served).replace ("%20", " ")) << status;
    }
}

TEST_F (Redirects, AStoreLinkRedirectedToAPlainHttpServerElsewhereFetchesNothing)
{
    redirect (clipPath (6).replace ("%20", " "), 302, "http://cdn.example.org/" + clipPath (6));

    client.download (standin.address (clipPath (6)));
    // Waits for the downloads to end, not for a file, since none is to arrive.
    ASSERT_TRUE (pumpUntil ([&] { return ! client.isDownloading(); }, 60000));

    EXPECT_FALSE (clipFile (6).exists());
    EXPECT_TRUE (arrived.isEmpty());
    EXPECT_EQ (standin.requests().size(), 1);
    EXPECT_TRUE (client.getLastError().contains ("refused")) << client.getLastError();
    // The error also names the address that was refused, not merely the link that led to it.
    EXPECT_TRUE (client.getLastError().contains ("http://cdn.example.org/")) << client.getLastError();
}

// Needs no server: the location is worked out from the two texts alone.
TEST (RedirectLocation, IsReadAgainstTheAddressThatAnswered)
{
    const juce::String from ("http://h:1/a/b?x=1");
    // Each pair is a location and its result. "c" replaces the last part of the path, "b", and
    // drops the old query; "?y=2" keeps the path and replaces the query; an empty location gives
    // the address itself. "../c" is joined on without being shortened. A space, a tab or a
    // character outside ASCII gives an empty result.
    const std::pair<const char*, const char*> cases[] = {
        { "https://g/c#part",   "https://g/c" },
        { "//g:2/c",            "http://g:2/c" },
        { "/c?y=2",             "http://h:1/c?y=2" },
        { "c",                  "http://h:1/a/c" },
        { "../c",               "http://h:1/a/../c" },
        { "?y=2",               "http://h:1/a/b?y=2" },
        { "",                   "http://h:1/a/b?x=1" },
        { "mailto:x@g",         "mailto:x@g" },
        { "/a b",               "" },
        { "/caf\xc3\xa9",       "" },
        { "/a\tb",              "" },
    };

    // The bytes c3 a9 are a single character in UTF-8, so the location is decoded as such before
    // it is resolved.
    for (auto [location, resolved] : cases)
        EXPECT_EQ (ServiceStream::resolveLocation (from, juce::String::fromUTF8 (location)), juce::String (resolved)) << location;

    // An address without a path still gets a slash between the host and the relative part.
    EXPECT_EQ (ServiceStream::resolveLocation ("https://h", "c"), "https://h/c");
}

} // namespace redirectsTest

#include "support/StandinServer.h"

#include "online/API_Adaptor.h"
#include "online/API_Adaptor_Deleting.h"
#include "online/ServiceConnection.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace serviceClientTest
{
using lumenara::test::StandinServer;
using lumenara::test::pumpMessages;
using lumenara::test::pumpUntil;

namespace
{
    // Members are destroyed in reverse order, so the client goes before the server it talks to.
    // Keep standin declared first.
    struct ServiceClient : ::testing::Test
    {
        // The user data is static and shared by all clients, so each test starts from an empty
        // tree instead of what an earlier test left behind.
        ServiceClient()   { API_Adaptor::setUserData (juce::ValueTree ("userData")); }

        StandinServer standin;
        API_Adaptor client;

        juce::URL endpoint (const juce::String& path, const juce::String& field = "q", const juce::String& value = "1") const
        {
            return standin.address (path).withParameter (field, value);
        }

        // A fatal failure here skips the test body, so a missing server is reported once with its
        // cause and not as a row of timeouts.
        void SetUp() override { ASSERT_TRUE (standin.isRunning()) << "python3 and tools/service-standin/standin.py are needed"; }
    };

    // Builds a reply by hand, without any request, so its age can be chosen exactly. The paths
    // must differ between calls, because the cache holds one reply per path.
    API_Adaptor::Response replyAgedMs (const juce::String& path, juce::uint32 ageMs)
    {
        API_Adaptor::Response r;
        r.url = juce::URL ("http://127.0.0.1:1/" + path);
        // The subtraction is unsigned: shortly after the counter starts or wraps, it goes round
        // instead of turning negative.
        r.time = juce::Time::getMillisecondCounter() - ageMs;
        return r;
    }
}

TEST_F (ServiceClient, TheSameRequestQueuedWhileTheFirstWaitsIsSentOnce)
{
    juce::StringPairArray slow;
    slow.set ("delay_ms", "1500");
    standin.misbehave ("presets/list_packs/", "slow", 1, slow);

    // The slow request holds the worker; the next two wait behind it, alike.
    client.makeAPICall (endpoint ("presets/list_packs/"), false);
    // Waiting for the request to reach the server proves that the worker is busy. Without this the
    // first call might still be queued, and the later ones would not be waiting behind a running
    // one.
    ASSERT_TRUE (pumpUntil ([&] { return standin.requestsTo ("presets/list_packs/").size() == 1; }, 60000));
    client.makeAPICall (endpoint ("clip/get_pack_info/", "id", "201"), false);
    client.makeAPICall (endpoint ("clip/get_pack_info/", "id", "201"), false);
    client.makeAPICall (endpoint ("clip/get_pack_info/", "id", "202"), false);

    // 202 was queued last, so once its reply is the newest, the 201 calls ahead of it have been
    // dealt with and the count below is final: one request for 201 and one for 202.
    ASSERT_TRUE (pumpUntil ([&] { return client.getMostRecentResponseOfType (standin.address ("clip/get_pack_info/")).tree["id"].toString() == "202"; }, 60000));
    EXPECT_EQ (standin.requestsTo ("clip/get_pack_info/").size(), 2);

    // Once taken, the same request goes again.
    client.makeAPICall (endpoint ("clip/get_pack_info/", "id", "201"), false);
    EXPECT_TRUE (pumpUntil ([&] { return standin.requestsTo ("clip/get_pack_info/").size() == 3; }, 60000));

    // The cache keeps one reply per endpoint path, the newest.
    pumpUntil ([&] { return client.getMostRecentResponseOfType (standin.address ("clip/get_pack_info/")).tree["id"].toString() == "201"; }, 60000);
    // toString (false) leaves out the parameters, so replies for 201 and 202 would both be counted
    // here if the cache kept them apart.
    int packReplies = 0;
    for (auto& r : client.getResponses())
        packReplies += r.url.toString (false) == standin.getBase() + "clip/get_pack_info/" ? 1 : 0;
    EXPECT_EQ (packReplies, 1);
}

TEST_F (ServiceClient, CacheReadsAndRemovals)
{
    EXPECT_FALSE (client.getLastTree().isValid());

    const auto reply = client.makeAPICall (endpoint ("clip/get_pack_info/", "id", "201"), true);
    EXPECT_FALSE (reply.failed()) << reply.error;
    EXPECT_EQ (reply.code, 200);
    EXPECT_EQ (reply.tree["name"].toString(), "Drum Pack");
    // A synchronous reply is handed back and also cached, which is why the last tree matches it.
    EXPECT_EQ (client.getLastTree()["name"].toString(), "Drum Pack");

    // Queued calls return nothing at once, even when a reply of the path is held.
    EXPECT_TRUE (client.makeAPICall (endpoint ("clip/get_pack_info/", "id", "201"), false).url.isEmpty());

    // Only the letter case of the address differs from the cached one, parameters included. A
    // count of zero afterwards shows that removal matches addresses without regard to case.
    auto differentCase = reply;
    differentCase.url = juce::URL (reply.url.toString (true).toUpperCase());
    client.removeResponse (differentCase);
    EXPECT_EQ (client.getNumResponses(), 0);
}

TEST_F (ServiceClient, RepliesOlderThanFiveSecondsArePrunedWhenMoreThanNineAreHeld)
{
    // The two ages lie on either side of the 5000 ms limit. The second keeps 100 ms in hand, so
    // that b/ does not cross the limit while the test runs.
    client.addResponse (replyAgedMs ("a/", 5001));
    client.addResponse (replyAgedMs ("b/", 4900));
    client.removeOldResponses();
    EXPECT_EQ (client.getNumResponses(), 2);                    // no listener has read them yet

    // Reading the replies is what makes them removable: the same removeOldResponses call that
    // changed nothing above now drops a/ and keeps b/.
    client.getResponses();
    client.removeOldResponses();
    ASSERT_EQ (client.getNumResponses(), 1);
    EXPECT_EQ (client.getResponses()[0].url.toString (false), "http://127.0.0.1:1/b/");

    client.clearAllResponses();
    // All nine are past the age limit, so only their number can be what spares them.
    for (int i = 0; i < 9; ++i)
        client.addResponse (replyAgedMs ("old" + juce::String (i) + "/", 6000));
    EXPECT_EQ (client.getResponsesToConsume().size(), 9);      // nine are left alone

    client.addResponse (replyAgedMs ("fresh/", 0));
    const auto consumed = client.getResponsesToConsume();       // ten: the old ones go
    ASSERT_EQ (consumed.size(), 1);
    EXPECT_EQ (consumed[0].url.toString (false), "http://127.0.0.1:1/fresh/");
}

TEST_F (ServiceClient, WhatIsNotAWholeJsonReplyIsAFailureNeverAnAnswer)
{
    const juce::String path ("clip/get_pack_info/");
    juce::StringPairArray status;
    status.set ("status", "500");

    for (auto* mode : { "html", "truncated", "huge", "empty", "drop", "status" })
    {
        standin.misbehave (path, mode, 1, status);
        const auto reply = client.makeAPICall (endpoint (path, "id", "201"), true);

        EXPECT_TRUE (reply.failed()) << mode;
        // A failed reply carries no partial text or tree, so a caller that forgets to check
        // failed() finds nothing it could mistake for an answer.
        EXPECT_TRUE (reply.text.isEmpty()) << mode;
        EXPECT_EQ (reply.tree.getNumProperties() + reply.tree.getNumChildren(), 0) << mode;
        EXPECT_TRUE (client.getLastError().contains (path)) << mode << ": " << client.getLastError();
    }

    // One entry for each of the six modes. The requests were identical, so failed calls are listed
    // separately and not merged.
    EXPECT_EQ (client.getUnsentRequests().size(), 6);

    // A closed port: nobody there at all.
    const auto unreachable = client.makeAPICall (juce::URL ("http://127.0.0.1:" + juce::String (StandinServer::closedPort()) + "/" + path), true);
    EXPECT_TRUE (unreachable.failed());
    // Code 0 means that no HTTP status ever arrived, which sets this apart from a server that
    // answered with an error such as 500.
    EXPECT_EQ (unreachable.code, 0);

    // Queued: the failed call still leaves its (empty, failed) reply for listeners.
    standin.misbehave (path, "html", 1);
    client.makeAPICall (endpoint (path, "id", "201"), false);
    ASSERT_TRUE (pumpUntil ([&] { return ! client.getMostRecentResponseOfType (standin.address (path)).url.isEmpty(); }, 60000));
    EXPECT_TRUE (client.getMostRecentResponseOfType (standin.address (path)).failed());
}

TEST_F (ServiceClient, ACallGoesOnAsABrowserWouldAGetAfter301To303AndTheSamePostAfter307And308)
{
    // The stand-in under another name is another server, as far as the client can tell.
    const auto other = standin.getOtherBase();

    struct Case { int status; juce::String location; const char* answeredBy; const char* method; const char* name; };
    // The locations cover an absolute address, a path from the root, one without a scheme
    // ("//host:port/moved/") and a relative one. "../../moved/#part" climbs out of
    // clip/get_pack_info/ to the root, and its fragment is not sent.
    const Case cases[] = {
        { 301, other + "moved/",                                        "moved/",              "GET",  "Moved" },
        { 302, "/moved/",                                               "moved/",              "GET",  "Moved" },
        { 303, other.fromFirstOccurrenceOf (":", false, false) + "moved/", "moved/",           "GET",  "Moved" },
        { 303, "../../moved/#part",                                     "moved/",              "GET",  "Moved" },
        { 307, other + "clip/get_pack_info/",                           "clip/get_pack_info/", "POST", "Drum Pack" },
        { 308, "/clip/get_pack_info/",                                  "clip/get_pack_info/", "POST", "Drum Pack" },
    };

    for (const auto& c : cases)
    {
        const auto what = juce::String (c.status) + " to " + c.location;
        // The redirect applies once. That matters for 307 and 308, which lead back to the same
        // path: the second request there gets the normal "Drum Pack" reply.
        standin.redirect ("clip/get_pack_info/", c.status, c.location);

        if (juce::String (c.method) == "GET")
        {
            juce::StringPairArray moved;
            moved.set ("body", R"({"name": "Moved"})");
            standin.misbehave ("moved/", "reply", 1, moved);
        }

        // The log keeps growing through the loop, so each case counts from its own starting point.
        const auto before = standin.requests().size();
        const auto reply = client.makeAPICall (endpoint ("clip/get_pack_info/", "id", "201"), true);

        EXPECT_FALSE (reply.failed()) << what << ": " << reply.error;
        EXPECT_EQ (reply.tree["name"].toString(), c.name) << what;

        const auto requests = standin.requests();
        // The first request and the followed one. The assertion also guards the access to the last
        // element below.
        ASSERT_EQ (requests.size(), before + 2) << what;
        const auto& followed = requests.getReference (requests.size() - 1);
        EXPECT_EQ (followed["path"].toString(), c.answeredBy) << what;
        EXPECT_EQ (followed["method"].toString(), c.method) << what;

        // A GET carries no body; a repeated POST carries the fields it had.
        EXPECT_EQ (StandinServer::fieldsOf (followed)["id"], juce::String (c.method) == "POST" ? "201" : "") << what;
        EXPECT_EQ (followed["body"].toString(), juce::String (c.method) == "POST" ? "id=201" : "") << what;
    }
}

TEST_F (ServiceClient, ACallIsNotFollowedOutOfHttpsOrThisMachineNorPastFiveRedirects)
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
        standin.redirect ("clip/get_pack_info/", c.status, c.location, c.times);

        const auto before = standin.requests().size();
        const auto reply = client.makeAPICall (endpoint ("clip/get_pack_info/", "id", "201"), true);

        EXPECT_TRUE (reply.failed()) << what;
        // The reply keeps the status of the redirect it stopped at, so 307 is reported here and
        // not 0 or 200.
        EXPECT_EQ (reply.code, c.status) << what;
        EXPECT_TRUE (reply.error.contains (c.error)) << what << ": " << reply.error;
        EXPECT_TRUE (client.getLastError().contains ("clip/get_pack_info/")) << what << ": " << client.getLastError();
        EXPECT_EQ (standin.requests().size(), before + c.requestsSent) << what;

        // The service answered: it is not taken for unreachable.
        EXPECT_TRUE (ServiceConnection::isServiceReachable()) << what;
    }

    // Five redirects, and the sixth address answers.
    standin.redirect ("clip/get_pack_info/", 307, "/clip/get_pack_info/", 5);
    const auto before = standin.requests().size();
    const auto reply = client.makeAPICall (endpoint ("clip/get_pack_info/", "id", "201"), true);
    EXPECT_FALSE (reply.failed()) << reply.error;
    EXPECT_EQ (reply.tree["name"].toString(), "Drum Pack");
    // Five redirected requests and the answered one make six, as many as in the endless case
    // above, but here the last brings a real reply.
    EXPECT_EQ (standin.requests().size(), before + 6);
}

TEST_F (ServiceClient, ReplyBytesThatAreNotUtf8AreReadAsLatin1)
{
    const juce::String path ("clip/get_pack_info/");
    // A lone E9 is not valid UTF-8, so it is read as Latin-1 and becomes C3 A9. F0 would open a
    // four-byte sequence, but a quote follows it, so it turns into C3 B0. A null name marks a body
    // that must fail.
    const std::pair<std::string, const char*> cases[] = {
        { "{\"name\": \"Caf\xE9\"}",   "Caf\xC3\xA9" },
        { "{\"name\": \"\xF0\"}",      "\xC3\xB0" },
        { "\xF0",                       nullptr },         // one byte: no JSON
    };

    for (const auto& [body, name] : cases)
    {
        juce::StringPairArray reply;
        reply.set ("body_hex", juce::String::toHexString (body.data(), (int) body.size(), 0));
        standin.misbehave (path, "reply", 1, reply);

        const auto answer = client.makeAPICall (endpoint (path, "id", "201"), true);

        EXPECT_EQ (answer.failed(), name == nullptr) << answer.error;
        EXPECT_EQ (answer.tree["name"].toString(), juce::String::fromUTF8 (name != nullptr ? name : "")) << body;
        // Holds for the failed case too: whatever bytes arrive, the text passed on is valid UTF-8.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (answer.text.toRawUTF8(), (int) std::strlen (answer.text.toRawUTF8())));
    }
}

TEST_F (ServiceClient, ASynchronousCallOnTheMessageThreadWaitsNoLongerThanItsTimeOut)
{
    juce::StringPairArray slow;
    slow.set ("delay_ms", "15000");
    standin.misbehave ("clip/get_audio_info/", "slow", 1, slow);

    const auto start = juce::Time::getMillisecondCounter();
    const auto info = client.getClipInfoForFilename ("Loop 01.wav", true, {});   // 3000 ms
    const auto waited = juce::Time::getMillisecondCounter() - start;

    EXPECT_FALSE (info.isValid());
    // The upper bound shows that the call did not sit out the server's 15 seconds, and the lower
    // one that it really waited instead of failing at once.
    EXPECT_LT (waited, 5000u);
    EXPECT_GE (waited, 2500u);
}

TEST_F (ServiceClient, AClientGoingAwayAbandonsItsRequestInsteadOfWaitingForIt)
{
    juce::StringPairArray slow;
    slow.set ("delay_ms", "20000");
    standin.misbehave ("presets/list_packs/", "slow", 1, slow);

    auto doomed = std::make_unique<API_Adaptor>();
    doomed->makeAPICall (endpoint ("presets/list_packs/"), false);
    // The request has to be under way before the client is destroyed, otherwise there would be
    // nothing to abandon.
    ASSERT_TRUE (pumpUntil ([&] { return standin.requestsTo ("presets/list_packs/").size() == 1; }, 60000));

    const auto start = juce::Time::getMillisecondCounter();
    // The server would answer after 20 seconds, so finishing within 3 means the destructor broke
    // off the transfer.
    doomed.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 3000u);
}

TEST_F (ServiceClient, WithoutAServiceNothingIsSentAndTheReasonIsKept)
{
    for (auto* base : { "", "http://api.example.org/" })
    {
        ::setenv ("LUMENARA_SERVICE_URL", base, 1);
        // A new client for each address starts with an empty list of unsent requests, so the count
        // of 3 covers just the call, the user lookup and the download of this turn.
        API_Adaptor offline;

        EXPECT_TRUE (offline.makeAPICall (juce::URL ("https://api.example.org/presets/list_packs/"), true).url.isEmpty());
        EXPECT_FALSE (offline.get_VQ_UserInfo ("ann@example.org", true).isValid());
        offline.download (juce::URL ("https://cdn.example.org/API/Media/1/x.wav"));

        EXPECT_FALSE (offline.isDownloading());
        EXPECT_EQ (offline.getUnsentRequests().size(), 3) << base;
        EXPECT_TRUE (offline.getLastError().contains (juce::String (base).isEmpty() ? "no service endpoint" : "refused")) << offline.getLastError();
    }

    EXPECT_TRUE (standin.requests().isEmpty());
}

TEST_F (ServiceClient, AFireAndForgetClientDeletesItselfOnceItsRequestHasRun)
{
    // Static because a local class cannot use the function's automatic variables, and because the
    // flag must be readable after the object has gone.
    static bool deleted = false;
    struct Watched : API_Adaptor_Deleting
    {
        ~Watched() override { deleted = true; }
    };

    // The object owns itself: the test must neither delete it nor touch the pointer once the call
    // has been queued.
    auto* once = new Watched();
    once->makeAPICall (endpoint ("presets/list_packs/"), false);

    EXPECT_TRUE (pumpUntil ([] { return deleted; }, 60000));
    EXPECT_EQ (standin.requestsTo ("presets/list_packs/").size(), 1);
}

} // namespace serviceClientTest

#include "support/StandinServer.h"

#include "online/API_Adaptor.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace purchasesTest
{
using lumenara::test::StandinServer;
using lumenara::test::pumpUntil;

namespace
{
    struct Purchases : ::testing::Test, juce::ChangeListener
    {
        Purchases()
        {
            API_Adaptor::setUserData (user);
            client.addChangeListener (this);
        }

        ~Purchases() override { client.removeChangeListener (this); }

        // A fatal failure here keeps the test body from running, so without the server there is
        // one clear message instead of many odd ones.
        void SetUp() override { ASSERT_TRUE (standin.isRunning()) << "python3 and tools/service-standin/standin.py are needed"; }
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }

        void signIn()
        {
            user.setProperty ("id", 7, nullptr);
            user.setProperty ("email", "ann@example.org", nullptr);
            user.setProperty ("balance", 20.0f, nullptr);
        }

        juce::String shown()
        {
            lumenara::test::pumpMessages (50);
            auto lines = log.getLines();
            log.clear();
            return lines.joinIntoString ("|");
        }

        lumenara::test::LogCapture log;
        juce::ValueTree user { "userData" };
        StandinServer standin;
        API_Adaptor client;
        int changes = 0;
    };
}

TEST_F (Purchases, SignedOutNothingIsSent)
{
    EXPECT_FALSE (client.purchase_preset (3));
    EXPECT_FALSE (client.purchasePresetPack (101));
    EXPECT_FALSE (client.purchaseAudioPack (201));
    client.purchaseAudioClip (1003);
    EXPECT_EQ (shown(), "Not Logged In!|Not Logged In!|Not Logged In!|Not Logged In!");

    // An id of -1 is dropped before the login check, so not even a message appears.
    client.purchaseAudioClip (-1);
    EXPECT_EQ (shown(), "");

    // The clip purchase would be queued, so a request could leave late; 300 ms gives it time to
    // show up.
    lumenara::test::pumpMessages (300);
    EXPECT_TRUE (standin.requests().isEmpty());
}

TEST_F (Purchases, ABalanceInTheReplyIsAPurchaseAndBecomesTheUsersCredit)
{
    signIn();

    EXPECT_TRUE (client.purchase_preset (3));
    EXPECT_EQ (shown(), "Purchase Complete!");
    // 20.0 less 1.5 for the preset leaves 18.5, taken from the reply.
    EXPECT_FLOAT_EQ ((float) user["balance"], 18.5f);
    EXPECT_GT (changes, 0);

    const auto request = standin.requestsTo ("presets/purchase/")[0];
    EXPECT_EQ (StandinServer::fieldNamesOf (request).joinIntoString (","), "user_id,preset_id");

    // Owned already: the preset and the audio pack count it as theirs, the preset pack says so.
    EXPECT_TRUE (client.purchase_preset (3));
    EXPECT_EQ (shown(), "");
    EXPECT_TRUE (client.purchasePresetPack (101));
    EXPECT_FALSE (client.purchasePresetPack (101));
    EXPECT_EQ (shown(), "Purchase Complete!|Already Owned");
    // The first pack purchase brings 18.5 down to 9.0. The repeats cost nothing.
    EXPECT_FLOAT_EQ ((float) user["balance"], 9.0f);

    // A refusal is shown as it comes and changes nothing.
    EXPECT_FALSE (client.purchaseAudioPack (201) && client.purchaseAudioPack (202));
    EXPECT_EQ (shown(), "Purchase Complete!|Not enough credit");
    EXPECT_FLOAT_EQ ((float) user["balance"], 4.0f);
}

TEST_F (Purchases, NoAnswerOrNoBalanceIsAFailureAndTheCreditStays)
{
    signIn();

    juce::StringPairArray reply;
    // The first four modes spoil the answer itself. The "reply" ones arrive intact but lack a
    // usable balance: empty text, no such key, or no object at all.
    const std::pair<const char*, const char*> cases[] = {
        { "drop", "" }, { "html", "" }, { "empty", "" }, { "truncated", "" },
        { "reply", R"({"balance": ""})" }, { "reply", R"({"status": "ok"})" }, { "reply", "42" },
    };

    for (auto [mode, body] : cases)
    {
        reply.set ("body", body);
        // Set for one request, so the fault is used up by the purchase that follows and does not
        // leak into the next case.
        standin.misbehave ("presets/purchase/", mode, 1, reply);
        EXPECT_FALSE (client.purchase_preset (4)) << mode << " " << body;
        EXPECT_EQ (shown(), "Purchase Failed!") << mode << " " << body;
        EXPECT_FLOAT_EQ ((float) user["balance"], 20.0f) << mode << " " << body;
    }

    // Both keys: the balance wins.
    reply.set ("body", R"({"balance": 12.5, "error_message": "late"})");
    standin.misbehave ("presets/purchase/", "reply", 1, reply);
    EXPECT_TRUE (client.purchase_preset (4));
    EXPECT_FLOAT_EQ ((float) user["balance"], 12.5f);
}

TEST_F (Purchases, AClipPurchaseIsQueuedAndItsReplyComesThroughTheCache)
{
    signIn();
    client.purchaseAudioClip (1003);

    // An empty url means that no reply of this kind has come yet.
    ASSERT_TRUE (pumpUntil ([&] { return ! client.getMostRecentResponseOfType (standin.address ("clip/purchase/")).url.isEmpty(); }, 60000));
    const auto reply = client.getMostRecentResponseOfType (standin.address ("clip/purchase/"));
    EXPECT_EQ (reply.tree["clip_id"].toString(), "1003");
    // The new balance, 20.0 less 0.5, is read from the reply's tree, and the purchase logs
    // nothing.
    EXPECT_FLOAT_EQ ((float) reply.tree["balance"], 19.5f);
    EXPECT_EQ (shown(), "");
}

} // namespace purchasesTest

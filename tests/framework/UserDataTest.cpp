/*
 * Checks how a user's account data is taken from replies, kept in a tree, written to a file and
 * read back. Each test starts with its own settings, signed-out user data and folder. Replies go
 * in as value trees through update_VQ_UserData, and the getters and the tree itself show what was
 * kept. For the round trip through the file, further UserData objects load what the first one
 * saved.
 */
#include "framework/UserData.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace userDataTest
{
namespace
{
    struct UserDataFixture : ::testing::Test
    {
        // Settings must stay declared before data, and folder before file: members are initialised
        // in the order of their declaration, and the later one uses the earlier.
        SystemSettings settings;
        UserData data { settings, "Lumenara Synth", 9.09 };
        juce::File folder = lumenara::test::makeTempFolder ("user");
        // This only builds a path. Loading has to make the Settings folder as well as the file.
        juce::File file = folder.getChildFile ("Settings/user");
        juce::String workingDirectory = "/nowhere";
    };
}

TEST_F (UserDataFixture, FirstStartCreatesAnEmptyFileAndTheProductNode)
{
    data.load (file, workingDirectory);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getSize(), 0);
    // The version is kept with float precision: 9.09f widened to double is about 9.09000015, not
    // 9.09, so the expected value takes the same way.
    EXPECT_EQ ((double) data.getProductNode()["version"], (double) 9.09f);
    // The node's type is the product name without its space.
    EXPECT_TRUE (data.getTree().getChildWithName ("LumenaraSynth").isValid());

    EXPECT_EQ (data.getEmail(), settings.placeholderEmail);
    EXPECT_FALSE (data.is_Logged_In());
    data.setUserBalance (12);
    EXPECT_EQ (data.getUserBalance(), 0.0f);      // signed out
    EXPECT_TRUE (data.getUserName().isEmpty());
}

TEST_F (UserDataFixture, RepliesKeepOnlyAccountKeysAndDoNotPileUp)
{
    juce::ValueTree reply ("userData");
    reply.setProperty ("id", 7, nullptr);
    reply.setProperty ("email", "ann@example.org", nullptr);
    reply.setProperty ("user_name", "ann", nullptr);
    reply.setProperty ("balance", 25.5, nullptr);
    reply.setProperty ("session_token", "secret", nullptr);
    reply.setProperty ("password", "hunter2", nullptr);
    reply.appendChild (juce::ValueTree ("orders"), nullptr);

    // The same reply twice: the second must replace the orders child, not add another, which the
    // count below shows.
    data.update_VQ_UserData (reply);
    data.update_VQ_UserData (reply);

    EXPECT_TRUE (data.is_Logged_In());
    EXPECT_EQ (data.getUserId(), 7);
    EXPECT_EQ (data.getUserBalance(), 25.5f);
    EXPECT_EQ (data.getUserName(), "ann");
    EXPECT_FALSE (data.getTree().hasProperty ("session_token"));
    EXPECT_FALSE (data.getTree().hasProperty ("password"));

    int orders = 0;
    for (auto c : data.getTree())
        orders += c.hasType ("orders") ? 1 : 0;
    EXPECT_EQ (orders, 1);

    // Only the size comes back: the position 5, 5 is returned as 0, 0. The window's name loses its
    // space to become a node type.
    data.setSavedBounds ("Main Window", { 5, 5, 300, 200 });
    EXPECT_EQ (data.getSavedBounds ("Main Window"), juce::Rectangle<int> (0, 0, 300, 200));
    EXPECT_TRUE (data.getTree().getChildWithName ("MainWindow").isValid());

    data.logout();
    EXPECT_FALSE (data.is_Logged_In());
    EXPECT_EQ (data.getTree().getNumProperties(), 0);
}

TEST_F (UserDataFixture, StaffIsAnExactAddressNotASubstring)
{
    // Set after data was built, so the staff list has to be read from the shared settings later
    // than in the constructor.
    settings.staffIdentities = { "staff@harrowmint.software" };

    juce::ValueTree reply ("userData");
    // Upper and lower case count as the same.
    reply.setProperty ("email", "STAFF@harrowmint.software", nullptr);
    data.update_VQ_UserData (reply);
    EXPECT_TRUE (data.isUserAdmin());

    // Holds the whole staff address with more text on both sides, so a search for a substring
    // would match it.
    reply.setProperty ("email", "notstaff@harrowmint.software.evil.example", nullptr);
    data.update_VQ_UserData (reply);
    EXPECT_FALSE (data.isUserAdmin());

    data.logout();
    EXPECT_FALSE (data.isUserAdmin());
}

TEST_F (UserDataFixture, SaveAndLoadRoundTripAndAnUnreadableFileIsKept)
{
    data.load (file, workingDirectory);
    juce::ValueTree reply ("userData");
    reply.setProperty ("id", 3, nullptr);
    // The name comes under "name" here and under "user_name" in the reply above; getUserName reads
    // both.
    reply.setProperty ("name", "Bea", nullptr);
    data.update_VQ_UserData (reply);
    ASSERT_TRUE (data.save (file, folder.getFullPathName()).wasOk());

    // A second object, so that what it returns can only come from the file.
    UserData again (settings, "Lumenara Synth", 9.09);
    // Starts with another path, so the comparison below shows that load wrote the saved one into
    // it.
    juce::String dir = "/nowhere";
    again.load (file, dir);
    EXPECT_EQ (again.getUserName(), "Bea");
    EXPECT_EQ (dir, folder.getFullPathName());

    // A truncated file: an empty user, the damaged file kept for the user.
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    // Half of the bytes leaves the content cut off in the middle.
    file.replaceWithData (bytes.getData(), bytes.getSize() / 2);

    UserData damaged (settings, "Lumenara Synth", 9.09);
    damaged.load (file, dir);
    EXPECT_FALSE (damaged.is_Logged_In());
    EXPECT_TRUE (file.getSiblingFile ("user.unreadable").existsAsFile());

    // A folder where the file should be is reported and left alone.
    auto blocked = folder.getChildFile ("blocked");
    // Creating the inner file also creates "blocked" as a folder, one that is not empty.
    blocked.getChildFile ("inside.txt").create();
    auto r = data.save (blocked, {});
    EXPECT_TRUE (r.failed());
    EXPECT_TRUE (blocked.getChildFile ("inside.txt").existsAsFile());
}

} // namespace userDataTest

/*
 * Checks that the shared folders lie where the environment puts them, and that files are told
 * apart as audio or images by their extension.
 */
#include "framework/globals.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace sharedFoldersTest
{
TEST (SharedFolders, RootsFollowTheEnvironmentAndStayOutOfHome)
{
    const auto testRoot = lumenara::test::getTestRoot();
    // A folder is not a child of itself, so each root must lie below the test root.
    EXPECT_TRUE (SharedFolders::getUserRoot().isAChildOf (testRoot));
    EXPECT_TRUE (SharedFolders::getMachineRoot().isAChildOf (testRoot));
    EXPECT_TRUE (SharedFolders::getDesktop().isAChildOf (testRoot));
}

TEST (SharedFolders, ARelativeRootIsTakenFromTheWorkingDirectory)
{
    const auto working = lumenara::test::makeTempFolder ("working");
    const auto previousDirectory = juce::File::getCurrentWorkingDirectory();
    const auto previous = juce::SystemStats::getEnvironmentVariable ("LUMENARA_USER_ROOT", {});

    ASSERT_TRUE (working.setAsCurrentWorkingDirectory());
    ::setenv ("LUMENARA_USER_ROOT", "scratch/user", 1);
    // Directory and variable belong to the whole process: the root is read while both are changed,
    // and both are put back before the check.
    const auto root = SharedFolders::getUserRoot();
    ::setenv ("LUMENARA_USER_ROOT", previous.toRawUTF8(), 1);
    previousDirectory.setAsCurrentWorkingDirectory();

    EXPECT_EQ (root, working.getChildFile ("scratch/user"));
}

TEST (FileKinds, AudioAndImagesByExtension)
{
    // No such file is needed, and the capitals show that case doesn't matter.
    EXPECT_TRUE (FileKinds::isAudio (juce::File ("/a/b.FLAC")));
    EXPECT_TRUE (FileKinds::isAudio (juce::File ("/a/b.aif")));
    EXPECT_FALSE (FileKinds::isAudio (juce::File ("/a/b.ogg")));
    EXPECT_TRUE (FileKinds::isImage (juce::File ("/a/b.jpeg")));
    EXPECT_FALSE (FileKinds::isImage (juce::File ("/a/b.gif")));
}

} // namespace sharedFoldersTest

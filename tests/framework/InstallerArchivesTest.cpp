#include "framework/InstallerArchives.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace installerArchivesTest
{
namespace
{
    void writeZip (const juce::File& zip, std::initializer_list<std::pair<const char*, const char*>> entries)
    {
        juce::ZipFile::Builder builder;
        for (auto& [name, text] : entries)
            builder.addEntry (new juce::MemoryInputStream (text, strlen (text), true), 0, name, juce::Time::getCurrentTime());

        juce::FileOutputStream out (zip);
        out.setPosition (0);
        out.truncate();
        builder.writeToStream (out, nullptr);
    }
}

TEST (InstallerArchives, UnpacksOnceInsideTheRootAndNeverOverTheUsersState)
{
    auto root = lumenara::test::makeTempFolder ("root");
    root.getChildFile ("Settings").createDirectory();
    root.getChildFile ("plugins.xml").replaceWithText ("<mine/>");
    root.getChildFile ("Updates").createDirectory();
    root.getChildFile ("Updates/old-installer.pkg").replaceWithText ("x");
    root.getChildFile ("Updates/keep/sub.txt").create();

    writeZip (root.getChildFile ("pack.zip"), {
        { "Presets/Lumenara Synth/User/warm.fx", "preset" },
        { "../escaped.txt", "bad" },
        { "Presets/../../escaped2.txt", "bad" },
        { "plugins.xml", "<theirs/>" },
        { "Settings/user", "theirs" },
    });

    InstallerArchives installers (root);
    auto applied = installers.checkForNewInstallers();
    ASSERT_EQ (applied.size(), 1);

    EXPECT_EQ (root.getChildFile ("Presets/Lumenara Synth/User/warm.fx").loadFileAsString(), "preset");
    EXPECT_FALSE (root.getParentDirectory().getChildFile ("escaped.txt").exists());
    EXPECT_FALSE (root.getParentDirectory().getChildFile ("escaped2.txt").exists());
    EXPECT_EQ (root.getChildFile ("plugins.xml").loadFileAsString(), "<mine/>");
    EXPECT_FALSE (root.getChildFile ("Settings/user").exists());
    EXPECT_TRUE (root.getChildFile ("pack.zip").existsAsFile());

    EXPECT_FALSE (root.getChildFile ("Updates/old-installer.pkg").exists());
    EXPECT_TRUE (root.getChildFile ("Updates/keep/sub.txt").exists());

    // Edits the user made afterwards survive the next start.
    root.getChildFile ("Presets/Lumenara Synth/User/warm.fx").replaceWithText ("edited");
    EXPECT_TRUE (InstallerArchives (root).checkForNewInstallers().isEmpty());
    EXPECT_EQ (root.getChildFile ("Presets/Lumenara Synth/User/warm.fx").loadFileAsString(), "edited");
}

} // namespace installerArchivesTest

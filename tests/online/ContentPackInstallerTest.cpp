#include "support/StandinServer.h"

#include "online/API_Adaptor.h"
#include "online/ContentPackInstaller.h"

#include "framework/globals.h"
#include "support/MessagePump.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace contentPackInstallerTest
{
using lumenara::test::StandinServer;

namespace
{
    struct ContentPacks : ::testing::Test
    {
        void SetUp() override { ASSERT_TRUE (standin.isRunning()) << "python3 and tools/service-standin/standin.py are needed"; }

        /** A pack from the stand-in, as the client downloads it. */
        juce::File fetch (const juce::String& name)
        {
            const auto url = standin.address ("API/Media/packs/" + name + ".zip");
            client.download (url);
            const auto file = SharedFolders::getUserFolder ("Downloads").getChildFile ("API/Media/packs/" + name + ".zip");
            lumenara::test::pumpUntil ([&] { return file.existsAsFile() && ! client.isDownloading(); }, 60000);
            return file;
        }

        static juce::StringArray everyFileIn (const juce::File& root)
        {
            juce::StringArray names;
            for (const auto& e : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories))
                names.add (e.getFile().getRelativePathFrom (root));
            names.sort (false);
            return names;
        }

        StandinServer standin;
        API_Adaptor client;
        juce::File root = lumenara::test::makeTempFolder ("root");
        ContentPackInstaller installer { root };
    };
}

TEST_F (ContentPacks, APackUnpacksIntoTheContentFolders)
{
    const auto zip = fetch ("night-pack");
    ASSERT_TRUE (zip.existsAsFile());

    const auto r = installer.install (zip);
    EXPECT_TRUE (r.wasOk()) << r.getErrorMessage();
    EXPECT_TRUE (root.getChildFile ("Presets/Lumenara Synth/Night Pack/Standin Preset 01.fx").existsAsFile());
    EXPECT_TRUE (root.getChildFile ("Samples/Night Pack/Night Loop.wav").existsAsFile());
    EXPECT_TRUE (zip.existsAsFile());
}

TEST_F (ContentPacks, OneBadEntryRefusesTheWholePackBeforeAnythingIsWritten)
{
    root.getChildFile ("Settings").createDirectory();
    root.getChildFile ("Settings/user").replaceWithText ("the user's data");
    root.getChildFile ("crashLog").replaceWithText ("the last crash");
    const auto before = everyFileIn (root);

    for (auto* name : { "evil-parent", "evil-absolute", "evil-settings", "evil-crashlog", "evil-library", "evil-link" })
    {
        const auto zip = fetch (name);
        ASSERT_TRUE (zip.existsAsFile()) << name;

        const auto r = installer.install (zip);
        EXPECT_TRUE (r.failed()) << name;
        EXPECT_TRUE (r.getErrorMessage().contains ("refused")) << name << ": " << r.getErrorMessage();
        EXPECT_EQ (everyFileIn (root), before) << name;
    }

    EXPECT_EQ (root.getChildFile ("Settings/user").loadFileAsString(), "the user's data");
    EXPECT_EQ (root.getChildFile ("crashLog").loadFileAsString(), "the last crash");
    EXPECT_FALSE (root.getParentDirectory().getChildFile ("escaped.txt").exists());
    EXPECT_FALSE (juce::File ("/tmp/lumenara-standin-absolute.txt").exists());

    juce::File notAZip (root.getSiblingFile ("not-a-zip.zip"));
    notAZip.replaceWithText ("<html>");
    EXPECT_TRUE (installer.install (notAZip).failed());
}

} // namespace contentPackInstallerTest

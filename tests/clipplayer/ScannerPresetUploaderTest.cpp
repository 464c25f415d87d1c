// The staff tool that turns a desktop folder of samples into store clips and player presets.

#include "ClipTestSupport.h"

#include "clipplayer/ScannerPresetUploader.h"
#include "framework/globals.h"
#include "support/LinkLoops.h"
#include "support/StandinServer.h"

namespace scannerPresetUploaderTest
{
using namespace lumenara::test;

namespace
{
    struct Staff
    {
        Staff()
        {
            shared->systemSettings.staffIdentities.add ("staff@example.org");
            shared->getUserData().setProperty ("id", 7, nullptr).setProperty ("email", "staff@example.org", nullptr);
        }

        ~Staff()
        {
            shared->getUserData().removeAllProperties (nullptr);
            shared->systemSettings.staffIdentities.removeString ("staff@example.org");
        }

        juce::SharedResourcePointer<MySharedData> shared;
    };
}

TEST (ScannerPresetUploader, UploadsEveryFileAndMakesAPresetOfIt)
{
    StandinServer standin;
    PlayerRig rig;

    const auto folder = ScannerPresetUploader::getScanFolder();
    folder.deleteRecursively();
    ASSERT_TRUE (folder.getChildFile ("Loops").createDirectory());
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("Loops").getChildFile ("groove.wav"), sine (2, 96000, 48000.0, 110.0, 0.5f), 48000.0));
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("hit;1.wav"), sine (2, 4800, 48000.0, 880.0, 0.5f), 48000.0));

    // Links that loop, to the folder itself and from a folder back up: each file goes up once.
    for (auto* link : { "a", "b" })
        ASSERT_TRUE (juce::File::createSymbolicLink (folder.getChildFile (link), ".", true));
    ASSERT_TRUE (juce::File::createSymbolicLink (folder.getChildFile ("Loops/up"), "..", true));

    // Nobody signed in as staff: nothing is uploaded.
    {
        ScannerPresetUploader scan (rig.player);
        scan.startThread();
        ASSERT_TRUE (pumpUntil ([&] { return ! scan.isThreadRunning(); }, 10000));
        EXPECT_TRUE (standin.requestsTo ("clip/upload_audio/").isEmpty());
    }

    Staff staff;
    ScannerPresetUploader scan (rig.player);
    scan.startThread();
    endProgramUnless (pumpUntil ([&] { return ! scan.isThreadRunning(); }, walkBoundMs), "the staff scan");
    rig.settle();

    const auto uploads = standin.requestsTo ("clip/upload_audio/");
    ASSERT_EQ (uploads.size(), 2);
    for (const auto& upload : uploads)
        EXPECT_EQ (StandinServer::fieldsOf (upload)["pack"], "Sample Player");

    // Each file became a preset of the player, named by the proper form of its legal file
    // name from the start: the preset list would otherwise rename the file while its upload
    // waits in the queue.
    for (auto name : { "Groove", "Hit1" })
    {
        const auto preset = rig.player.getPresetFile (name);
        ASSERT_TRUE (preset.existsAsFile()) << name;
        EXPECT_EQ (preset.getFileName(), juce::String (name) + ".fx");
        const auto tree = rig.player.loadPresetXml (preset);
        EXPECT_EQ (tree["tags"].toString(), "clean") << name;
        EXPECT_EQ (tree["preset_group"].toString(), "default") << name;
        EXPECT_TRUE (tree.hasProperty ("id")) << name;
    }

    // The presets go up in the background.
    EXPECT_TRUE (pumpUntil ([&] { return standin.requestsTo ("presets/upload_preset/").size() == 2; }, 20000))
        << standin.requestsTo ("presets/upload_preset/").size();
}

TEST (ScannerPresetUploader, APresetIsFoundByItsOwnPathInAFolderWithLinksThatLoop)
{
    const auto presets = SharedFolders::getUserFolder ("Presets").getChildFile ("Looped Player");

    for (const auto loop : allLinkLoops)
    {
        presets.deleteRecursively();
        makeLoopedFolder (presets, loop, [] (const juce::File& f)
        {
            if (f.getFileName() == "two")
                f.getChildFile ("Groove.fx").replaceWithText ("<Preset/>");
        });

        const auto found = runBounded ("the search for a preset",
                                       [] { return ScannerPresetUploader::findPresetFile ("Looped Player", "groove"); });
        EXPECT_EQ (found.getFullPathName(), presets.getChildFile ("two/Groove.fx").getFullPathName()) << nameOf (loop);
    }

    presets.deleteRecursively();
}

} // namespace scannerPresetUploaderTest

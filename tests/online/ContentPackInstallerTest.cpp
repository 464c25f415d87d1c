#include "support/StandinServer.h"

#include "online/API_Adaptor.h"
#include "online/ContentPackInstaller.h"

#include "framework/globals.h"
#include "support/MessagePump.h"
#include "support/TestFolders.h"
#include "support/ToolMadeZips.h"

#include <gtest/gtest.h>

#include <limits>

namespace contentPackInstallerTest
{
using lumenara::test::StandinServer;

namespace
{
    // Each test gets a new fixture, so the root starts empty and no pack installed by one test is
    // seen by another.
    struct ContentPacks : ::testing::Test
    {
        void SetUp() override { ASSERT_TRUE (standin.isRunning()) << "python3 and tools/service-standin/standin.py are needed"; }

        /** A pack from the stand-in, as the client downloads it. */
        juce::File fetch (const juce::String& name)
        {
            const auto url = standin.address ("API/Media/packs/" + name + ".zip");
            client.download (url);
            // The client keeps the address's path below its Downloads folder, so the path here
            // must stay the same as the one in the address above.
            const auto file = SharedFolders::getUserFolder ("Downloads").getChildFile ("API/Media/packs/" + name + ".zip");
            // Both conditions are needed: a file may exist while its download is still being
            // written. A wait that runs out is not reported here, so callers check that the file
            // exists before they install it.
            lumenara::test::pumpUntil ([&] { return file.existsAsFile() && ! client.isDownloading(); }, 60000);
            return file;
        }

        // Folders are listed too, so even an empty folder left by a refused pack shows up. The
        // names are sorted because a directory is read in no fixed order, and two listings could
        // otherwise differ with nothing changed. Contents are not compared.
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
    // Installing leaves the downloaded archive in place.
    EXPECT_TRUE (zip.existsAsFile());
}

TEST_F (ContentPacks, OneBadEntryRefusesTheWholePackBeforeAnythingIsWritten)
{
    root.getChildFile ("Settings").createDirectory();
    root.getChildFile ("Settings/user").replaceWithText ("the user's data");
    root.getChildFile ("crashLog").replaceWithText ("the last crash");
    // Taken after the two files above are planted, so they are part of the listing each refused
    // pack must leave unchanged.
    const auto before = everyFileIn (root);

    for (auto* name : { "evil-parent", "evil-absolute", "evil-settings", "evil-crashlog", "evil-library", "evil-link" })
    {
        const auto zip = fetch (name);
        ASSERT_TRUE (zip.existsAsFile()) << name;

        const auto r = installer.install (zip);
        EXPECT_TRUE (r.failed()) << name;
        // The word tells a pack turned down for its entries from one that failed for another
        // reason, such as an archive that could not be read.
        EXPECT_TRUE (r.getErrorMessage().contains ("refused")) << name << ": " << r.getErrorMessage();
        EXPECT_EQ (everyFileIn (root), before) << name;
    }

    // The listings hold names only, so a planted file that was overwritten would pass them; its
    // text is compared here.
    EXPECT_EQ (root.getChildFile ("Settings/user").loadFileAsString(), "the user's data");
    EXPECT_EQ (root.getChildFile ("crashLog").loadFileAsString(), "the last crash");
    // The listing covers only what is below the root, so the places outside it that an entry might
    // reach are checked one by one.
    EXPECT_FALSE (root.getParentDirectory().getChildFile ("escaped.txt").exists());
    EXPECT_FALSE (juce::File ("/tmp/lumenara-standin-absolute.txt").exists());

    juce::File notAZip (root.getSiblingFile ("not-a-zip.zip"));
    notAZip.replaceWithText ("<html>");
    EXPECT_TRUE (installer.install (notAZip).failed());
}

TEST (ContentPackInstaller, APackWhoseNamesAreNotUtf8OrWhoseEntryHoldsMoreOrFewerBytesThanDeclaredIsRefused)
{
    namespace zips = lumenara::test::zips;
    const auto root = lumenara::test::makeTempFolder ("root");
    const auto downloads = lumenara::test::makeTempFolder ("downloads");

    // A sample of the same name as the lying entry's, which must survive it.
    const auto kept = root.getChildFile ("Samples/Pack/big.wav");
    ASSERT_TRUE (kept.getParentDirectory().createDirectory() && kept.replaceWithText ("the user's sample"));

    // An entry gives its name, its bytes, whether they are deflated and the size the archive
    // declares. For example, "cut-short" stores the three bytes of "cut" undeflated and declares
    // 1000, so the installer must report fewer bytes than declared. The expected text is a part of
    // the message, and entries are counted from 1 in it.
    const struct { const char* name; std::vector<zips::Entry> entries; const char* says; } cases[] = {
        // 103 bytes: JUCE's tokenising of the name corrupted the heap.
        { "lead-byte", { { "K\xaf", "x" } }, "entry 1 is named \"K\\xAF\", which is not UTF-8 text" },
        // A four-byte lead byte before a control character: read past the end of the name.
        { "cut-sequence", { { "\xfb\x03", "x" } }, "entry 1 is named \"\\xFB\\x03\", which is not UTF-8 text" },
        { "second", { { "Presets/Lumenara Synth/Pack/ok.fx", "preset" }, { "Samples/Pack/\xc3(.wav", "x" } },
          "entry 2 is named \"Samples/Pack/\\xC3(.wav\", which is not UTF-8 text" },
        // 51 KB whose directory says 1 byte for 50 MB.
        { "declares-one-byte", { { "Samples/Pack/big.wav", std::string (52428800, '\0'), true, 1 } },
          "entry 1 (\"Samples/Pack/big.wav\") holds more than the 1 bytes the archive declares for it" },
        // Entries that end before the size they declare: a stored one cut short, a deflated one
        // whose stream stops early. Either would replace the user's sample with a part of one.
        { "cut-short", { { "Samples/Pack/big.wav", "cut", false, 1000 } },
          "entry 1 (\"Samples/Pack/big.wav\") holds fewer bytes than the 1000 the archive declares for it (cut short or damaged)" },
        // A zip64 size near the largest a 64-bit count holds, after one byte: their sum passed it.
        { "declares-past-any-count", { { "Samples/Pack/small.wav", "x" }, { "Samples/Pack/big.wav", "x", false, std::numeric_limits<juce::int64>::max() } },
          "is refused: it unpacks to more than 8589934592 bytes" },
        { "deflate-ends-early", { { "Samples/Pack/big.wav", std::string (1000, 'x'), true, 5000 } },
          "entry 1 (\"Samples/Pack/big.wav\") holds fewer bytes than the 5000 the archive declares for it (cut short or damaged)" },
        // Nothing to install is no installed pack.
        { "folders-only", { { "Presets/", "" }, { "Presets/Pack/", "" } }, "is refused: it holds no file to install" },
        { "finder-only", { { "__MACOSX/Presets/._a.fx", "x" }, { "Presets/.DS_Store", "x" } }, "is refused: it holds no file to install" },
    };

    for (const auto& c : cases)
    {
        const auto zip = zips::write (downloads.getChildFile (juce::String (c.name) + ".zip"), zips::archive (c.entries));
        // All cases share one root, so whatever a refused pack left there would fail the count
        // below.
        const auto r = ContentPackInstaller (root).install (zip);

        EXPECT_TRUE (r.failed()) << c.name;
        EXPECT_TRUE (r.getErrorMessage().contains (c.says)) << c.name << ": " << r.getErrorMessage();
        EXPECT_EQ (kept.loadFileAsString(), "the user's sample") << c.name;
        // The one file is the user's sample. In the case "second" this also shows that the good
        // first entry, ok.fx, was not left behind.
        EXPECT_EQ (root.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no).size(), 1) << c.name;
    }
}

TEST (ContentPackInstaller, ANameThatIsAbsoluteOrLeavesItsFolderIsRefusedWhicheverSeparatorItUses)
{
    namespace zips = lumenara::test::zips;
    const auto root = lumenara::test::makeTempFolder ("root");
    const auto downloads = lumenara::test::makeTempFolder ("downloads");

    // Each behind an entry of the same shape that is taken (or skipped, as the Finder's), so the
    // refusal names the bad one.
    const struct { const char* name; const char* taken; const char* bad; const char* says; } cases[] = {
        { "backslash-absolute", "Presets\\Pack\\ok.fx", "\\Presets\\evil.fx", "\"\\Presets\\evil.fx\" is not a relative path" },
        { "drive", "Presets\\Pack\\ok.fx", "C:\\Presets\\evil.fx", "\"C:\\Presets\\evil.fx\" is not a relative path" },
        { "backslash-parent", "Presets\\Pack\\ok.fx", "Presets\\..\\..\\escaped.txt", "\"Presets\\..\\..\\escaped.txt\" holds the unsafe name \"..\"" },
        { "dot-slash-parent", "./Presets/Pack/ok.fx", "./Presets/../../escaped.txt", "\"./Presets/../../escaped.txt\" holds the unsafe name \"..\"" },
        { "finder-parent", "__MACOSX/Presets/._ok.fx", "__MACOSX/../../escaped.txt", "\"__MACOSX/../../escaped.txt\" holds the unsafe name \"..\"" },
    };

    for (const auto& c : cases)
    {
        // The good entry goes first, so the installer meets the bad one only after accepting or
        // skipping another.
        const auto zip = zips::write (downloads.getChildFile (juce::String (c.name) + ".zip"), zips::archive ({ { c.taken, "preset" }, { c.bad, "bad" } }));
        const auto r = ContentPackInstaller (root).install (zip);

        EXPECT_TRUE (r.failed()) << c.name;
        EXPECT_TRUE (r.getErrorMessage().contains (c.says)) << c.name << ": " << r.getErrorMessage();
        EXPECT_EQ (lumenara::test::filesBelow (root), juce::StringArray()) << c.name << ": " << lumenara::test::filesBelow (root).joinIntoString (", ");
        // From "Presets/../../escaped.txt" the first ".." leads back to the root and the second to
        // its parent, which is where the file would appear.
        EXPECT_FALSE (root.getParentDirectory().getChildFile ("escaped.txt").exists()) << c.name;
    }
}

TEST (ContentPackInstaller, PacksOfCommonToolsInstallAndOneWhoseEntryIsNotReadIsRefusedSayingWhy)
{
    const auto made = lumenara::test::zips::forEachToolMadeZip ([] (const auto& c, const juce::File& zip)
    {
        // A new root for each archive, because the listing below must match exactly one file, or
        // nothing at all.
        const auto root = lumenara::test::makeTempFolder ("root");
        // Must exist before the install, whose log lines it collects.
        const lumenara::test::LogCapture log;
        const auto r = ContentPackInstaller (root).install (zip);
        const auto logged = log.getLines().joinIntoString ("\n");

        // A null refusal marks a shape that has to install; otherwise it is the text the error
        // must contain.
        if (c.refusal == nullptr)
        {
            EXPECT_TRUE (r.wasOk()) << c.shape << ": " << r.getErrorMessage();
            // The name may hold characters beyond ASCII, which juce::String does not accept from a
            // plain char pointer, so it is decoded as UTF-8 wherever it is used.
            EXPECT_EQ (root.getChildFile (juce::String::fromUTF8 (c.holds)).loadFileAsString(), "preset") << c.shape;

            EXPECT_EQ (lumenara::test::filesBelow (root), juce::StringArray (juce::String::fromUTF8 (c.holds))) << c.shape << ": " << lumenara::test::filesBelow (root).joinIntoString (", ");
            EXPECT_TRUE (c.logs == nullptr || logged.contains (c.logs)) << c.shape << ": " << logged;
        }
        else
        {
            EXPECT_TRUE (r.failed()) << c.shape;
            EXPECT_TRUE (r.getErrorMessage().contains (c.refusal) && r.getErrorMessage().contains (juce::String::fromUTF8 (c.holds)))
                << c.shape << ": " << r.getErrorMessage();
            // Folders count here as well: a refused archive may not leave even an empty one.
            EXPECT_EQ (root.findChildFiles (juce::File::findFilesAndDirectories, true).size(), 0) << c.shape;
        }
    });

    // The expectations above run only when the callback is called, so an error returned by the
    // helper has to fail the test by itself.
    EXPECT_TRUE (made.wasOk()) << made.getErrorMessage();
}

} // namespace contentPackInstallerTest

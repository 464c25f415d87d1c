// Preset files as they lie on disk: names, the ".fx" format, where saving writes, how copies
// of one name are resolved, and what a damaged or foreign file does (nothing).

#include "framework/FrameworkTestProcessors.h"
#include "presets/PresetFile.h"
#include "presets/PresetFolders.h"
#include "presets/PresetScanner.h"
#include "presets/ToProperName.h"
#include "support/LinkLoops.h"
#include "support/TestFolders.h"
#include "support/Utf16Text.h"

#include <gtest/gtest.h>

namespace presetFilesTest
{
using namespace lumenara::test;

namespace
{
    // Only builds the path. The default product is the one a ScaleProcessor made without a name
    // saves under, so a file placed here lies where such a processor looks.
    juce::File userPlugin (const juce::String& product = "Scaler")    { return PresetFolders::getUserPresets().getChildFile (product); }
    juce::File machinePlugin (const juce::String& product = "Scaler") { return PresetFolders::getMachinePresets().getChildFile (product); }

    // Creates the missing parent folders, then sets the date after the text, since writing stamps
    // the file with the current time. Tests on which copy is newest depend on that order. The file
    // is returned so that a caller can write and keep it in one line.
    juce::File writeFile (const juce::File& f, const juce::String& text, juce::Time modified = juce::Time::getCurrentTime())
    {
        f.getParentDirectory().createDirectory();
        f.replaceWithText (text);
        f.setLastModificationTime (modified);
        return f;
    }

    /** A preset file of the processor's own state, with the given amount. */
    juce::File savedPreset (const juce::String& name, float amount, const juce::String& product = "Scaler")
    {
        // This processor is gone when the function returns, so a test that loads the preset later
        // can only get the amount from the file.
        ScaleProcessor p (product);
        p.getControlParameter (0)->setParamValue (amount);
        EXPECT_TRUE (p.saveCurrentPresetAs (name).wasOk());
        return p.getPresetFile (name);
    }

    // Every test starts with empty user and machine folders. They are cleared before a test and
    // not after it, so the files of the last one stay on disk until another test of this fixture
    // starts.
    struct PresetFilesTest : ::testing::Test
    {
        void SetUp() override
        {
            for (auto root : { PresetFolders::getUserPresets(), PresetFolders::getMachinePresets() })
                root.deleteRecursively();
        }
    };
}

TEST (PresetNames, ProperForm)
{
    // Underscores, blanks and tabs separate words, and so does a capital after a small letter:
    // "myPreset" gives "My Preset", while "ABC" stays whole. A run of separators becomes one
    // space, so "bass  __x" gives "Bass X". At the end they are dropped, but a leading one remains
    // as a space: "_lead" gives " Lead".
    const std::pair<const char*, const char*> cases[] = {
        { "my_bright pad", "My Bright Pad" }, { "myPreset", "My Preset" }, { "ABC", "ABC" }, { "bass  __x", "Bass X" },
        { "warm_", "Warm" }, { "_lead", " Lead" }, { "tab\tsep", "Tab Sep" }, { "", "" }, { "piano2 soft", "Piano2 Soft" },
    };
    for (auto [in, out] : cases)
        EXPECT_EQ (toProperName (in), out) << in;
}

TEST_F (PresetFilesTest, SavingWritesTheProperNamedFileWithTheWholeState)
{
    ScaleProcessor p;
    // One value is a control parameter and the other belongs to the scene, so the state compared
    // below has to carry both kinds.
    p.getControlParameter (0)->setParamValue (7.0f);
    p.sceneValue = 42;
    ASSERT_TRUE (p.saveCurrentPresetAs ("my_bright pad").wasOk());

    const auto file = userPlugin().getChildFile ("User/My Bright Pad.fx");
    ASSERT_TRUE (file.existsAsFile());
    // The lookup puts its argument into proper form too: "my bright_pad" and the "my_bright pad"
    // saved above both become "My Bright Pad".
    EXPECT_EQ (p.getPresetFile ("my bright_pad"), file);
    EXPECT_EQ (p.getCurrentPresetName(), "My Bright Pad");
    EXPECT_TRUE (p.presetNames.contains ("My Bright Pad"));

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("Preset"));
    EXPECT_EQ (xml->getStringAttribute ("product_name"), "Scaler");
    EXPECT_EQ (xml->getStringAttribute ("product_version"), "9.09");
    EXPECT_EQ (xml->getStringAttribute ("preset_name"), "My Bright Pad");
    // Ownership is not kept in the file, though the metadata of a loaded preset does carry an
    // "owned" value.
    EXPECT_FALSE (xml->hasAttribute ("owned"));
    EXPECT_NE (xml->getChildByName ("asset"), nullptr);

    // Lower-case pairs, one space apart, and exactly the host state.
    const auto hex = xml->getStringAttribute ("state");
    EXPECT_TRUE (hex.containsOnly ("0123456789abcdef ")) << hex.substring (0, 40);
    EXPECT_FALSE (hex.contains ("  ") || hex.startsWith (" ") || hex.endsWith (" "));

    juce::MemoryBlock stored, now;
    stored.loadFromHexString (hex);
    p.getStateInformation (now);
    // The host state is taken after the save, so saving must not alter anything in the state once
    // its bytes have been written.
    EXPECT_EQ (stored, now);

    // Upper case and no separators read back to the same bytes.
    juce::ValueTree variant ("Preset");
    // As an example, "0a ff" becomes "0AFF" here, so the decoder may rely neither on the spaces
    // nor on the case of the digits.
    variant.setProperty ("state", hex.removeCharacters (" ").toUpperCase(), nullptr);
    juce::MemoryBlock decoded;
    ASSERT_TRUE (PresetFile::decodeState (variant, decoded));
    EXPECT_EQ (decoded, stored);
}

TEST_F (PresetFilesTest, LoadingRestoresTheSoundSaved)
{
    ScaleProcessor a;
    a.getControlParameter (0)->setParamValue (7.0f);
    a.sceneValue = 42;
    ASSERT_TRUE (a.saveCurrentPresetAs ("Bright").wasOk());

    // A second processor, which never had these values, shows that they come from the file.
    // Loading goes on in another thread, so nothing may be read before waitUntilLoaded returns.
    ScaleProcessor b;
    b.loadPreset ("bright", false);
    ASSERT_TRUE (waitUntilLoaded (b));

    EXPECT_EQ (b.getCurrentPresetName(), "Bright");
    EXPECT_FLOAT_EQ (b.getControlParameter (0)->getParamValue(), 7.0f);
    EXPECT_EQ (b.sceneValue, 42);
    // The path in the metadata is relative to the plug-in's folder and includes the pack folder.
    EXPECT_EQ (b.getCurrentMetadata()["file"].toString(), "User/Bright.fx");

    juce::MemoryBlock sa, sb;
    a.getStateInformation (sa);
    b.getStateInformation (sb);
    EXPECT_EQ (sa, sb);

    // The same name again does nothing unless forced.
    b.getControlParameter (0)->setParamValue (1.0f);
    // Proper form leaves a word in capitals as it is, so "BRIGHT" matches the current "Bright"
    // only if case is ignored. The amount was moved from 7 to 1 by hand: the unforced load leaves
    // it at 1, the forced one brings back 7. The second result also shows that the name was found
    // at all.
    b.loadPreset ("BRIGHT", false);
    ASSERT_TRUE (waitUntilLoaded (b));
    EXPECT_FLOAT_EQ (b.getControlParameter (0)->getParamValue(), 1.0f);
    b.loadPreset ("BRIGHT", true);
    ASSERT_TRUE (waitUntilLoaded (b));
    EXPECT_FLOAT_EQ (b.getControlParameter (0)->getParamValue(), 7.0f);
}

TEST_F (PresetFilesTest, APresetSavedAgainAsUtf16WithItsMarkLoads)
{
    // As an editor's "Unicode" (UTF-16 behind a byte-order mark, in either order) saves it.
    const auto file = savedPreset ("Bright", 7.0f);
    // Read once, before the loop: by the second pass the file itself holds UTF-16, and both passes
    // must encode the same text.
    const auto text = file.loadFileAsString();

    for (const auto bigEndian : { false, true })
    {
        const auto bytes = lumenara::test::utf16WithMark (text, bigEndian);
        // Written as raw bytes, because writing it as text would encode it once more.
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

        // A new processor for each byte order, so the second pass cannot succeed on what the first
        // one loaded.
        ScaleProcessor p;
        p.loadPreset ("Bright", true);
        ASSERT_TRUE (waitUntilLoaded (p));
        EXPECT_EQ (p.getCurrentPresetName(), "Bright") << (bigEndian ? "big-endian" : "little-endian");
        EXPECT_FLOAT_EQ (p.getControlParameter (0)->getParamValue(), 7.0f) << (bigEndian ? "big-endian" : "little-endian");
    }
}

TEST_F (PresetFilesTest, DamagedOrForeignFilesAreReportedKeptAndNeverApplied)
{
    // The amounts 3 and 9 differ from the 5 set in the processor below, so a state applied by
    // mistake from either file shows up as a wrong value.
    const auto good = savedPreset ("Good", 3.0f);
    const auto otherProduct = savedPreset ("Other", 9.0f, "Elsewhere");
    juce::String goodText = good.loadFileAsString();

    struct Case { const char* name; juce::String text; };
    // "Foreign" and "Product" mirror each other: the first has the right product name over another
    // product's state, the second a good state under another product's name. Both must be refused,
    // so neither the name nor the state is enough alone.
    const Case cases[] = {
        { "Broken", "<Preset name=\"Broken\" state=\"00 11" },                                        // cut short
        { "Empty", "" },
        { "Stateless", "<?xml version=\"1.0\"?>\n<Preset preset_name=\"Stateless\" state=\"\"/>" },
        { "Garbage", "<Preset product_name=\"Scaler\" state=\"de ad be ef 01 02 03\"/>" },          // not a state
        { "Foreign", otherProduct.loadFileAsString().replace ("product_name=\"Elsewhere\"", "product_name=\"Scaler\"") },
        { "Product", goodText.replace ("product_name=\"Scaler\"", "product_name=\"Elsewhere\"") },
        { "Root", "<NotAPreset name=\"Root\"/>" },
        // Nested deeper than JUCE's parser has stack for.
        { "Deep", goodText.replace ("</Preset>", juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000) + "</Preset>") },
        // Text after a processing instruction, which JUCE's parser reads for ever.
        { "Hang", "<a><?x?>b</a>" },
        // As deep, behind character data that a comment or an instruction opened by "<!-->"
        // or "<?>" holds, as JUCE's parser reads them.
        { "Hidden", "<r><!--><![CDATA[--><a>" + juce::String::repeatedString ("<a>", 50000) + "]]></r>" },
        { "HiddenByInstruction", "<r><?><![CDATA[?><a>" + juce::String::repeatedString ("<a>", 50000) + "]]></r>" },
    };

    // One processor goes through all the cases, so a refused file must also leave it able to
    // handle the next load.
    ScaleProcessor p;
    p.getControlParameter (0)->setParamValue (5.0f);
    ASSERT_TRUE (p.saveCurrentPresetAs ("Current").wasOk());

    for (const auto& c : cases)
    {
        const auto file = writeFile (userPlugin().getChildFile ("User").getChildFile (juce::String (c.name) + ".fx"), c.text);
        // Read back instead of comparing with the case's own text, since writing text may change
        // its line ends.
        const auto written = file.loadFileAsString();

        // Forced, so that the load is not skipped on account of the name.
        p.loadPreset (c.name, true);
        ASSERT_TRUE (waitUntilLoaded (p));

        EXPECT_TRUE (file.existsAsFile()) << c.name;
        EXPECT_EQ (file.loadFileAsString(), written) << c.name;
        EXPECT_EQ (p.getCurrentPresetName(), "Current") << c.name;
        EXPECT_FLOAT_EQ (p.getControlParameter (0)->getParamValue(), 5.0f) << c.name;
    }
}

TEST_F (PresetFilesTest, ALoadingPresetsMetadataIsWholeBeforeItsStateLoadsAndOnlyTheLoadingThreadWritesIt)
{
    // The load/save thread applies the state while the message thread goes on: the two must
    // never change one tree at once.
    struct Watched : ScaleProcessor
    {
        void loadScene (juce::ValueTree t) override
        {
            // Comparing two ValueTrees asks whether they refer to the same node, not whether their
            // contents match. An equal copy therefore passes, and the processor's own tree does
            // not.
            sceneGotOwnTree = ! (t == stateTree);
            // Taken before the base class applies the scene, so it shows what the metadata held at
            // that moment and not what was filled in later.
            pathWhileLoading = getCurrentMetadata()["path"].toString();
            ScaleProcessor::loadScene (t);
        }

        void setPresetOwned (bool owned) override
        {
            // Counts the calls made on the load/save thread alone. The test wants none of them,
            // and yet "owned" set by the end, so the value has to be written from another thread.
            if (juce::Thread::getCurrentThread() == loadSaveThread.get())
                ++ownedByLoadThread;
            ScaleProcessor::setPresetOwned (owned);
        }

        std::atomic<bool> sceneGotOwnTree { false };
        juce::String pathWhileLoading;
        std::atomic<int> ownedByLoadThread { 0 };
    };

    const auto file = savedPreset ("Default", 4.0f);

    Watched p;
    p.loadPreset ("Default", true);
    ASSERT_TRUE (waitUntilLoaded (p));

    EXPECT_FLOAT_EQ (p.getControlParameter (0)->getParamValue(), 4.0f);
    EXPECT_TRUE (p.sceneGotOwnTree);
    EXPECT_EQ (p.pathWhileLoading, file.getFullPathName());
    EXPECT_TRUE ((bool) p.getCurrentMetadata()["owned"]);
    EXPECT_EQ (p.ownedByLoadThread, 0);
}

TEST_F (PresetFilesTest, OfCopiesOfOneNameTheNewestIsUsedAndNoneIsTouched)
{
    const auto now = juce::Time::getCurrentTime();
    const auto older = writeFile (userPlugin().getChildFile ("A/Pad.fx"), "<Preset name=\"Pad\" v=\"old\"/>", now - juce::RelativeTime::hours (2));
    const auto newer = writeFile (userPlugin().getChildFile ("B/Pad.fx"), "<Preset name=\"Pad\" v=\"new\"/>", now - juce::RelativeTime::hours (1));
    // This copy is the newest of the three, yet the one-hour-old user copy is expected below: a
    // copy in the user folder goes before any machine-wide one, and age decides only among the
    // user's own.
    const auto machine = writeFile (machinePlugin().getChildFile ("C/Pad.fx"), "<Preset name=\"Pad\"/>", now);

    ScaleProcessor p;
    EXPECT_EQ (p.getPresetFile ("pad"), newer);
    EXPECT_TRUE (older.existsAsFile());
    EXPECT_TRUE (machine.existsAsFile());

    // Only in the machine-wide folder: found there.
    writeFile (machinePlugin().getChildFile ("C/Keys.fx"), "<Preset name=\"Keys\"/>");
    EXPECT_EQ (p.getPresetFile ("Keys"), machinePlugin().getChildFile ("C/Keys.fx"));

    // Names never act as patterns or lead out of the folder.
    for (auto* evil : { "*", "P?d", "../../escape", "/etc/passwd", "a/b", "..", "" })
        EXPECT_EQ (p.getPresetFile (evil), juce::File()) << evil;
    EXPECT_TRUE (newer.existsAsFile());
}

TEST_F (PresetFilesTest, SavingSetsOtherPacksCopiesAsideAndStaffSaveIntoTheirPack)
{
    // One copy in another pack and one loose in the plug-in folder, both with the name about to be
    // saved into "User".
    const auto core = writeFile (userPlugin().getChildFile ("Core/Lead.fx"), "<Preset name=\"Lead\"/>");
    const auto loose = writeFile (userPlugin().getChildFile ("Lead.fx"), "<Preset name=\"Lead\"/>");

    ScaleProcessor p;
    ASSERT_TRUE (p.saveCurrentPresetAs ("Lead").wasOk());

    EXPECT_TRUE (userPlugin().getChildFile ("User/Lead.fx").existsAsFile());
    EXPECT_FALSE (core.exists());
    EXPECT_FALSE (loose.exists());
    // A copy set aside keeps its path below the product: Scaler/Core/Lead.fx goes to Set
    // Aside/Scaler/Core/Lead.fx. That folder stands beside the product folders, outside the one
    // whose presets are looked up.
    EXPECT_TRUE (PresetFolders::getUserPresets().getChildFile ("Set Aside/Scaler/Core/Lead.fx").existsAsFile());
    EXPECT_TRUE (PresetFolders::getUserPresets().getChildFile ("Set Aside/Scaler/Lead.fx").existsAsFile());

    // A staff user saves into the preset's pack, "Core" without one; a pack name from
    // metadata never leads out of the plug-in folder.
    juce::ValueTree staff ("user");
    staff.setProperty ("email", "staff@harrowmint.software", nullptr);
    staff.setProperty ("id", 7, nullptr);
    p.sharedData->update_VQ_UserData (staff);
    ASSERT_TRUE (p.sharedData->isUserAdmin());

    ASSERT_TRUE (p.saveCurrentPresetAs ("Bass").wasOk());
    EXPECT_TRUE (userPlugin().getChildFile ("Core/Bass.fx").existsAsFile());

    // From the Scaler folder this path would climb past the user presets to a folder "Outside"
    // next to them, which is the place checked below.
    p.metaTree.setProperty ("pack", "../../Outside", nullptr);
    ASSERT_TRUE (p.saveCurrentPreset().wasOk());
    const auto saved = p.getPresetFile ("Bass");
    // Fixes only the depth, exactly one folder below the plug-in's, and not which folder replaces
    // the unusable pack name.
    EXPECT_EQ (saved.getParentDirectory().getParentDirectory(), userPlugin()) << saved.getFullPathName();
    EXPECT_FALSE (PresetFolders::getUserPresets().getParentDirectory().getChildFile ("Outside").exists());

    // The user belongs to the shared data and not to this processor. A staff user left signed in
    // could send the saves of later tests into "Core" instead of "User".
    juce::ValueTree signedOut ("user");
    signedOut.setProperty ("email", "someone@example.invalid", nullptr);
    p.sharedData->update_VQ_UserData (signedOut);
}

TEST_F (PresetFilesTest, NothingIsWrittenWithoutAUsableName)
{
    ScaleProcessor p;
    // A new processor has no current preset, so there is no name to save under.
    EXPECT_TRUE (p.saveCurrentPreset().failed());

    // The first name consists of separators only, so no word is left of it. The others hold
    // characters that could act as part of a path.
    for (auto* name : { "  __ ", "a/b", "..", "x:y" })
        EXPECT_TRUE (p.saveCurrentPresetAs (name).failed()) << name;

    // SetUp removed the whole folder, so any file found here was written by one of the refused
    // saves.
    for (const auto& e : juce::RangedDirectoryIterator (PresetFolders::getUserPresets(), true, "*", juce::File::findFiles))
        ADD_FAILURE() << "written: " << e.getFile().getFullPathName();
}

TEST_F (PresetFilesTest, AddingFilesALooseFileIntoItsPackAndSkipsBrokenOnes)
{
    ScaleProcessor p;
    // The pack named inside the file decides the folder it is moved to. Without one, or with one
    // that would lead out of the plug-in folder, it goes to "User", as the next two files show.
    const auto warm = writeFile (userPlugin().getChildFile ("Pad.fx"), "<Preset name=\"Pad\" pack=\"Warm\" tags=\"soft\"/>");
    p.addPreset (warm);
    EXPECT_TRUE (userPlugin().getChildFile ("Warm/Pad.fx").existsAsFile());
    EXPECT_EQ (p.getMetaForPreset ("Pad")["tags"].toString(), "soft");

    const auto plain = writeFile (userPlugin().getChildFile ("Keys.fx"), "<Preset name=\"Keys\"/>");
    p.addPreset (plain);
    EXPECT_TRUE (userPlugin().getChildFile ("User/Keys.fx").existsAsFile());

    const auto evil = writeFile (userPlugin().getChildFile ("Evil.fx"), "<Preset name=\"Evil\" pack=\"../..\"/>");
    p.addPreset (evil);
    EXPECT_TRUE (userPlugin().getChildFile ("User/Evil.fx").existsAsFile());

    // The list is in order of name, not in the order of adding, which was Pad, Keys, Evil.
    EXPECT_EQ (p.presetNames, juce::StringArray ({ "Evil", "Keys", "Pad" }));

    // A file that does not parse is not listed, and stays.
    const auto broken = writeFile (userPlugin().getChildFile ("User/Broken.fx"), "<Preset");
    p.addPreset (broken);
    EXPECT_TRUE (broken.existsAsFile());
    EXPECT_FALSE (p.presetNames.contains ("Broken"));
}

TEST_F (PresetFilesTest, AScanLeavesFilesBeingWrittenAloneAndStillNamesLooseFiles)
{
    // A save writes a hidden sibling first and moves it over the preset last; a download writes
    // "Name_temp" and a random hex number beside its target. Renaming either meanwhile would
    // lose what is being written. A loose file beside them is still named as a preset.
    struct Case { const char* writing; const char* loose; const char* name; const char* renamedTo; };
    // "bass_temple" contains "_temp" as well, but "le" is not a hex number, so it is an ordinary
    // loose file and must be renamed. Looking for "_temp" alone would leave it out of the list.
    const Case cases[] {
        { "User/.Pad_temp1f2e3d.fx", "User/Keys.fx", "Keys", "User/Keys.fx" },
        { "Four Pack/Four Preset 1_temp1a2b3c4d.fx", "Four Pack/bass_temple.fx", "Bass Temple", "Four Pack/Bass Temple.fx" },
    };

    for (const auto& c : cases)
    {
        // Without this the files of the first case would be counted in the second, which expects
        // exactly one preset.
        userPlugin().deleteRecursively();
        const auto writing = writeFile (userPlugin().getChildFile (c.writing), "<Preset name=\"Being Written\"/>");
        writeFile (userPlugin().getChildFile (c.loose), "<Preset name=\"Loose\"/>");

        // The scan does not only list: it also renames loose files to their proper form, which is
        // why a file still being written is at risk from it.
        const auto found = PresetScanner::scan ("Scaler");
        // Must stop the test on a mismatch, because front() may not be called on an empty result.
        ASSERT_EQ (found.size(), 1u) << c.writing;
        EXPECT_EQ (found.front().name, c.name);
        EXPECT_TRUE (writing.existsAsFile()) << c.writing;
        EXPECT_TRUE (userPlugin().getChildFile (c.renamedTo).existsAsFile()) << c.renamedTo;
    }
}

TEST_F (PresetFilesTest, LinkLoopsInAPresetFolderEndEveryWalkAndEachFileIsFoundOnceByItsOwnPath)
{
    // Copies of one preset in the three real folders, the newest in "two".
    const auto plugin = userPlugin();
    juce::Array<juce::File> copies;
    const auto fill = [&] (const juce::File& folder)
    {
        // The age comes from the number of copies made so far: 3 hours for the first, 2 for the
        // second, 1 for the third. The folder filled last thus holds the newest copy.
        const auto age = juce::RelativeTime::hours (3 - (double) copies.size());
        copies.add (writeFile (folder.getChildFile ("Lead.fx"), "<Preset name=\"Lead\"/>", juce::Time::getCurrentTime() - age));
    };

    // The expected files are a function too, because the copies are made anew for each loop and
    // are not known when this table is built.
    struct Walker { const char* name; std::function<juce::Array<juce::File>()> walk; std::function<juce::Array<juce::File>()> expected; };
    const Walker walkers[] {
        { "every copy of a name", [&] { return PresetFolders::findAll (plugin, "lead.fx"); }, [&] { return copies; } },
        { "the preset list",
          [&]
          {
              // Unlike the walk above, which returns every copy, the scan gives one entry for a
              // name, so only the newest copy is expected.
              juce::Array<juce::File> files;
              for (const auto& found : PresetScanner::scan ("Scaler"))
                  files.add (found.file);
              return files;
          },
          [&] { return juce::Array<juce::File> { plugin.getChildFile ("two/Lead.fx") }; } },
    };

    for (const auto loop : allLinkLoops)
    {
        plugin.deleteRecursively();
        // The ages depend on this count. With the old entries kept, the next first copy would be
        // dated 3 - 3 = 0 hours back, and the list would still name the previous round's files.
        copies.clear();
        makeLoopedFolder (plugin, loop, fill);

        // Sorting both sides leaves the order of the walk out of the comparison. A file reached a
        // second time through a link would add a path and fail it.
        for (const auto& w : walkers)
            EXPECT_EQ (sortedPaths (runBounded (w.name, w.walk)), sortedPaths (w.expected())) << w.name << ", " << nameOf (loop);
    }
}

} // namespace presetFilesTest

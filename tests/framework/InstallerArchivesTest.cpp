/*
 * Drives InstallerArchives against temporary root folders that hold zip archives, and checks which
 * entries reach the disk, what is logged and which archives count as applied. The usual path is to
 * build a zip in a fresh root, run checkForNewInstallers() through applyLogging(), then compare
 * the files below the root and the collected log with a table of cases. Several tests run the
 * check twice, each time with a new InstallerArchives, to imitate two starts of the program. What
 * links those starts is the disk alone, where Settings/installers.applied records the applied
 * archives.
 */
#include "framework/InstallerArchives.h"

#include "support/TestFolders.h"
#include "support/ToolMadeZips.h"

#include <gtest/gtest.h>

namespace installerArchivesTest
{
namespace
{
    // Keeps each message as its own line, so that a test can search the joined text after the run.
    struct Log : juce::Logger
    {
        void logMessage (const juce::String& message) override { lines.add (message); }
        juce::String text() const { return lines.joinIntoString ("\n"); }
        juce::StringArray lines;
    };

    /** The archives that checkForNewInstallers() applies, with what it logs meanwhile. */
    juce::Array<juce::File> applyLogging (const juce::File& root, Log& log)
    {
        // JUCE holds the current logger as a plain pointer and does not own it. It is therefore
        // set back to null before returning, as the caller's Log is a local that would otherwise
        // be destroyed while still installed.
        juce::Logger::setCurrentLogger (&log);
        const auto applied = InstallerArchives (root).checkForNewInstallers();
        juce::Logger::setCurrentLogger (nullptr);
        return applied;
    }

    // Builds a zip from names and texts, storing the names just as given, so that "../" paths get
    // into the archive. The length comes from strlen, so a text ends at its first zero byte.
    void writeZip (const juce::File& zip, std::initializer_list<std::pair<const char*, const char*>> entries)
    {
        juce::ZipFile::Builder builder;
        // The stream copies the text (the true argument), and the builder takes ownership of the
        // stream, so nothing here deletes it.
        for (auto& [name, text] : entries)
            builder.addEntry (new juce::MemoryInputStream (text, strlen (text), true), 0, name, juce::Time::getCurrentTime());

        juce::FileOutputStream out (zip);
        // FileOutputStream opens an existing file at its end. Going back to 0 and truncating makes
        // the zip replace the old content instead of being appended to it.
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

    // One entry may be installed and four may not. From the root, "../escaped.txt" lands in the
    // parent folder; "Presets/../../escaped2.txt" goes down one level and up two, so it lands
    // there too. The last two would touch the user's plug-in list and settings.
    writeZip (root.getChildFile ("pack.zip"), {
        { "Presets/Lumenara Synth/User/warm.fx", "preset" },
        { "../escaped.txt", "bad" },
        { "Presets/../../escaped2.txt", "bad" },
        { "plugins.xml", "<theirs/>" },
        { "Settings/user", "theirs" },
    });

    InstallerArchives installers (root);
    auto applied = installers.checkForNewInstallers();
    // The result counts archives, not entries: five entries, four of them held back, still give 1.
    ASSERT_EQ (applied.size(), 1);

    EXPECT_EQ (root.getChildFile ("Presets/Lumenara Synth/User/warm.fx").loadFileAsString(), "preset");
    EXPECT_FALSE (root.getParentDirectory().getChildFile ("escaped.txt").exists());
    EXPECT_FALSE (root.getParentDirectory().getChildFile ("escaped2.txt").exists());
    EXPECT_EQ (root.getChildFile ("plugins.xml").loadFileAsString(), "<mine/>");
    EXPECT_FALSE (root.getChildFile ("Settings/user").exists());
    EXPECT_TRUE (root.getChildFile ("pack.zip").existsAsFile());

    // A loose file in Updates is removed by the check, while a file in a subfolder of it stays.
    EXPECT_FALSE (root.getChildFile ("Updates/old-installer.pkg").exists());
    EXPECT_TRUE (root.getChildFile ("Updates/keep/sub.txt").exists());

    // Edits the user made afterwards survive the next start.
    root.getChildFile ("Presets/Lumenara Synth/User/warm.fx").replaceWithText ("edited");
    // The archive still lies in the root and this object is new, so only what the first run left
    // on disk can stop a second unpacking, which would put "preset" back over "edited".
    EXPECT_TRUE (InstallerArchives (root).checkForNewInstallers().isEmpty());
    EXPECT_EQ (root.getChildFile ("Presets/Lumenara Synth/User/warm.fx").loadFileAsString(), "edited");
}

TEST (InstallerArchives, AnArchiveWithANameThatIsNotUtf8IsRefusedAndAnEntryThatHoldsMoreOrFewerBytesThanDeclaredIsNotKept)
{
    namespace zips = lumenara::test::zips;

    // In each case, says is text the log must contain, and written is the one file expected below
    // Presets, or null for none. The byte 0xF8 occurs in no valid UTF-8 text, and the log must
    // show it escaped as \xF8.
    const struct { const char* name; std::vector<zips::Entry> entries; const char* says; const char* written; } cases[] = {
        // 121 bytes: File::isAChildOf recursed without end on the name.
        { "folder-lead-byte", { { "Presets/\xf8/x", "x" } }, "entry 1 is named \"Presets/\\xF8/x\", which is not UTF-8 text", nullptr },
        // 1 byte declared for 1 MB: the entry is stopped and removed, the one after it written.
        { "declares-one-byte", { { "Presets/Lumenara Synth/User/big.fx", std::string (1 << 20, 'x'), true, 1 },
                                 { "Presets/Lumenara Synth/User/warm.fx", "preset" } },
          "entry 1 (\"Presets/Lumenara Synth/User/big.fx\") holds more than the 1 bytes the archive declares for it",
          "Presets/Lumenara Synth/User/warm.fx" },
        // 1000 bytes declared, 3 stored: the cut-short entry is not written, the one after it is.
        { "cut-short", { { "Presets/Lumenara Synth/User/cut.fx", "cut", false, 1000 },
                         { "Presets/Lumenara Synth/User/warm.fx", "preset" } },
          "entry 1 (\"Presets/Lumenara Synth/User/cut.fx\") holds fewer bytes than the 1000 the archive declares for it (cut short or damaged)",
          "Presets/Lumenara Synth/User/warm.fx" },
    };

    for (const auto& c : cases)
    {
        const auto root = lumenara::test::makeTempFolder ("root");
        zips::write (root.getChildFile (juce::String (c.name) + ".zip"), zips::archive (c.entries));

        Log log;
        const auto applied = applyLogging (root, log);

        // Holds even where warm.fx was written: one damaged entry keeps the whole archive from
        // being reported as applied.
        EXPECT_TRUE (applied.isEmpty()) << c.name;
        EXPECT_TRUE (log.lines.joinIntoString ("\n").contains (c.says)) << c.name << ": " << log.lines.joinIntoString ("\n");

        juce::StringArray presets;
        for (const auto& f : root.getChildFile ("Presets").findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            presets.add (f.getRelativePathFrom (root));
        // Comparing the whole list, rather than looking for the expected file, also catches a
        // partly written big.fx or cut.fx left behind.
        EXPECT_EQ (presets, c.written != nullptr ? juce::StringArray (c.written) : juce::StringArray()) << c.name;
    }
}

TEST (InstallerArchives, AnEntryOfTheArchivesOwnNameIsRefusedAndTheRestInstalled)
{
    // Written, it would replace the archive being read, and the entries after it would be
    // read from it. Alone, the archive writes nothing and is not applied.
    namespace zips = lumenara::test::zips;

    // "./dropped.zip" is spelled differently from the archive's name but leads to the same file,
    // so comparing the bare names would not be enough to refuse it.
    const struct { const char* ownName; bool applied; std::vector<zips::Entry> more; } cases[] = {
        { "dropped.zip", true, { { "Presets/a.fx", "preset" } } },
        { "./dropped.zip", true, { { "Presets/a.fx", "preset" } } },
        { "dropped.zip", false, {} },
    };

    for (const auto& c : cases)
    {
        const auto root = lumenara::test::makeTempFolder ("root");
        auto entries = c.more;
        // The entry goes in front, so that a.fx is read after the refusal and shows that unpacking
        // went on.
        entries.insert (entries.begin(), zips::Entry { c.ownName, "not the archive" });
        const auto zip = zips::write (root.getChildFile ("dropped.zip"), zips::archive (entries));
        juce::MemoryBlock before, after;
        ASSERT_TRUE (zip.loadFileAsData (before));

        Log log;
        EXPECT_EQ (applyLogging (root, log).size(), c.applied ? 1 : 0) << c.ownName;
        EXPECT_TRUE (log.text().contains (juce::String ("refusing entry \"") + c.ownName + "\": it would be written over the archive itself")) << log.text();
        EXPECT_TRUE (zip.loadFileAsData (after) && after == before) << c.ownName << ": the archive was written over";
        EXPECT_EQ (root.getChildFile ("Presets/a.fx").loadFileAsString(), c.applied ? "preset" : "") << c.ownName;
    }
}

TEST (InstallerArchives, AnArchiveOfWhichNoFileIsWrittenIsNotMarkedAppliedAndLogsWhy)
{
    namespace zips = lumenara::test::zips;

    // Each archive here ends with no file written, for differing reasons: entries refused, the
    // user's own file kept, or nothing in it but folders and Finder leftovers.
    const struct { const char* name; std::vector<zips::Entry> entries; const char* says; } cases[] = {
        { "leaves-the-root", { { "../escaped.txt", "bad" }, { "Presets/../../escaped2.txt", "bad" } },
          "refusing entry \"../escaped.txt\": it leads out of its folder through \"..\"" },
        { "absolute", { { "/tmp/lumenara-installer-absolute.txt", "bad" } },
          "refusing entry \"/tmp/lumenara-installer-absolute.txt\": it is not a relative path" },
        // The user's plug-in list kept is no installation when every other entry was refused.
        { "users-state-and-refused", { { "plugins.xml", "<theirs/>" }, { "../escaped.txt", "bad" } },
          "is not marked applied: no file of it was written, as its entries were refused" },
        { "folders-only", { { "Presets/Lumenara Synth/User/", "" } }, "is not marked applied: it holds no file to install" },
        { "finder-leftovers-only", { { "__MACOSX/Presets/._warm.fx", "x" }, { ".DS_Store", "x" } }, "is not marked applied: it holds no file to install" },
    };

    for (const auto& c : cases)
    {
        const auto root = lumenara::test::makeTempFolder ("root");
        const auto zip = zips::write (root.getChildFile (juce::String (c.name) + ".zip"), zips::archive (c.entries));

        // Tried, and its failure logged, at every start.
        for (int start = 0; start < 2; ++start)
        {
            // A new Log for each start, so that the message of the first cannot satisfy the check
            // on the second.
            Log log;
            EXPECT_TRUE (applyLogging (root, log).isEmpty()) << c.name;
            EXPECT_TRUE (log.text().contains (c.says)) << c.name << ": " << log.text();
        }

        EXPECT_FALSE (root.getChildFile ("Settings/installers.applied").loadFileAsString().contains (zip.getFileName())) << c.name;
        // The archive must be the only file left, so a run that applies nothing does not leave an
        // installers.applied behind either.
        EXPECT_EQ (lumenara::test::filesBelow (root), juce::StringArray (zip.getFileName())) << c.name << ": " << lumenara::test::filesBelow (root).joinIntoString (", ");
        EXPECT_FALSE (root.getParentDirectory().getChildFile ("escaped.txt").exists()) << c.name;
        EXPECT_FALSE (juce::File ("/tmp/lumenara-installer-absolute.txt").exists()) << c.name;
    }
}

TEST (InstallerArchives, ArchivesOfCommonToolsAreUnpackedAndOneThatFailsIsNotMarkedAppliedAndLogsWhy)
{
    // The lambda runs once per zip, so a return or a failed ASSERT inside it ends only that zip's
    // checks and the others still run. A null c.refusal marks a zip that must unpack.
    const auto made = lumenara::test::zips::forEachToolMadeZip ([] (const auto& c, const juce::File& zip)
    {
        const auto root = lumenara::test::makeTempFolder ("root");
        ASSERT_TRUE (zip.copyFileTo (root.getChildFile ("installer.zip"))) << c.shape;

        Log log;
        const auto applied = applyLogging (root, log);

        if (c.refusal == nullptr)
        {
            EXPECT_EQ (applied.size(), 1) << c.shape << ": " << log.text();
            EXPECT_EQ (root.getChildFile (juce::String::fromUTF8 (c.holds)).loadFileAsString(), "preset") << c.shape;

            juce::StringArray expected { "Settings/installers.applied", "installer.zip", juce::String::fromUTF8 (c.holds) };
            // The lists are compared in order, so this must match the order of filesBelow().
            // Case-sensitive sorting puts capitals first: "Settings/installers.applied" comes
            // before "installer.zip".
            expected.sort (false);
            EXPECT_EQ (lumenara::test::filesBelow (root), expected) << c.shape << ": " << lumenara::test::filesBelow (root).joinIntoString (", ");
            EXPECT_TRUE (c.logs == nullptr || log.text().contains (c.logs)) << c.shape << ": " << log.text();
            EXPECT_TRUE (InstallerArchives (root).checkForNewInstallers().isEmpty()) << c.shape;
            return;
        }

        EXPECT_TRUE (applied.isEmpty()) << c.shape;
        // The log must give the reason and also name the entry concerned, which is decoded as
        // UTF-8 because c.holds may go beyond ASCII.
        EXPECT_TRUE (log.text().contains (c.refusal) && log.text().contains (juce::String::fromUTF8 (c.holds))) << c.shape << ": " << log.text();
        EXPECT_FALSE (root.getChildFile ("Presets").exists()) << c.shape;

        // Not remembered as applied: tried, and its failure logged, again at the next start.
        Log again;
        EXPECT_TRUE (applyLogging (root, again).isEmpty()) << c.shape;
        EXPECT_TRUE (again.text().contains (c.refusal)) << c.shape << ": " << again.text();
    });

    // Expectations in the lambda prove nothing if it is never called, so the outcome of making the
    // zips is checked as well.
    EXPECT_TRUE (made.wasOk()) << made.getErrorMessage();
}

} // namespace installerArchivesTest

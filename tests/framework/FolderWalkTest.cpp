// The folder walk every recursive search of the program goes through: it ends in link loops,
// finds each real file once across all its roots, and matches names as JUCE's recursive
// directory iterator does.

#include "framework/FolderWalk.h"

#include "support/LinkLoops.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace folderWalkTest
{
using namespace lumenara::test;

namespace
{
    // Returns the paths sorted, so the order in which the walk meets files does not affect a
    // comparison.
    juce::String walk (const juce::Array<juce::File>& roots, const juce::String& wildcard,
                       FolderWalk::Hidden hidden = FolderWalk::Hidden::included)
    {
        // The lambda captures copies, so the job does not depend on the caller's arguments.
        return runBounded ("the walk", [roots, wildcard, hidden]
        {
            juce::Array<juce::File> found;
            // Returning true keeps the walk going; the tests compare the full set of files.
            FolderWalk::forEachFile (roots, wildcard, [&] (const juce::File& f) { found.add (f); return true; }, hidden);
            return sortedPaths (found);
        });
    }

    void write (const juce::File& f)
    {
        // Makes missing parents as well, so a test can name a nested file without preparing its
        // folders.
        f.getParentDirectory().createDirectory();
        EXPECT_TRUE (f.replaceWithText ("x")) << f.getFullPathName();
    }
}

TEST (FolderWalk, EndsInLinkLoopsAndFindsEachRealFileOnceFromEveryRoot)
{
    for (const auto loop : allLinkLoops)
    {
        const auto root = makeTempFolder ("walk-loop");
        juce::Array<juce::File> expected;
        // Each folder gets one file that matches and one that does not, and expected collects the
        // matching path under the folder's own name.
        makeLoopedFolder (root, loop, [&] (const juce::File& folder)
        {
            write (folder.getChildFile ("x.wav"));
            write (folder.getChildFile ("notes.txt"));
            expected.add (folder.getChildFile ("x.wav"));
        });

        EXPECT_EQ (walk ({ root }, "*.wav"), sortedPaths (expected)) << nameOf (loop);

        // A root that another one holds adds nothing.
        EXPECT_EQ (walk ({ root.getChildFile ("two"), root }, "*.wav"), sortedPaths (expected)) << nameOf (loop);
    }
}

TEST (FolderWalk, RootsThatLinksLeadIntoEachOtherAreEachEnteredOnceByTheirOwnPath)
{
    // Two folders to scan whose links lead into each other.
    const auto base = makeTempFolder ("walk-roots");
    const auto audio = base.getChildFile ("audio"), other = base.getChildFile ("other");
    const juce::Array<juce::File> files { audio.getChildFile ("kick.wav"), audio.getChildFile ("Kit/snare.wav"),
                                          other.getChildFile ("linked/hat.wav"), other.getChildFile ("tom.wav") };
    // The files come first because this makes other/linked a real folder, which the second link
    // below is then placed in.
    for (const auto& f : files)
        write (f);

    // The file it is called on is the target: audio/via-link leads to other/linked, and
    // loop-to-audio inside that folder leads back to audio.
    ASSERT_TRUE (other.getChildFile ("linked").createSymbolicLink (audio.getChildFile ("via-link"), true));
    ASSERT_TRUE (audio.createSymbolicLink (other.getChildFile ("linked/loop-to-audio"), true));

    // With audio walked first, hat.wav can be reached through audio/via-link, yet its path under
    // other/linked is expected. The reversed order asks the same of kick.wav, which loop-to-audio
    // also leads to.
    EXPECT_EQ (walk ({ audio, other }, "*.wav"), sortedPaths (files));
    EXPECT_EQ (walk ({ other, audio }, "*.wav"), sortedPaths (files));
}

TEST (FolderWalk, MatchesNamesAsARecursiveDirectoryIteratorDoes)
{
    const auto root = makeTempFolder ("walk-names");
    // c[1].wav and c1.wav tell a literal bracket from a character set, and .hidden/e.wav is a file
    // with a visible name in a hidden folder.
    for (auto* name : { "a.wav", "B.WAV", "c[1].wav", "c1.wav", "d.fx", ".hidden.wav", ".hidden/e.wav", "sub/f.Wav", "sub/g.wav" })
        write (root.getChildFile (name));

    // JUCE's own iterator gives the expected result, so the rules for letter case and hidden files
    // are not spelled out here.
    const auto iterated = [&] (const juce::String& wildcard, int hiddenFlag)
    {
        juce::Array<juce::File> found;
        for (const auto& entry : juce::RangedDirectoryIterator (root, true, wildcard, juce::File::findFiles | hiddenFlag))
            found.add (entry.getFile());
        return sortedPaths (found);
    };

    // The last pattern lists two wildcards that differ only in case, separated by a comma instead
    // of a semicolon.
    for (auto* wildcard : { "*", "*.wav", "*.WAV", "*.wav;*.fx", "c[1].wav", "?.fx", "*.wav, *.Wav" })
    {
        // A flag of 0 lets the iterator report hidden files, which corresponds to the walk's
        // default.
        EXPECT_EQ (walk ({ root }, wildcard), iterated (wildcard, 0)) << wildcard;
        EXPECT_EQ (walk ({ root }, wildcard, FolderWalk::Hidden::skipped), iterated (wildcard, juce::File::ignoreHiddenFiles)) << wildcard;
    }
}

} // namespace folderWalkTest

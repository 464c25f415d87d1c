// The scanner against real files written by JUCE's own writers: what becomes a sample, what a
// track, what is left out, and that a scan stays inside its folders and off the message thread.

#include "LibraryTestSupport.h"

#include "framework/AudioFileOpener.h"
#include "support/HostileOggFiles.h"
#include "support/LinkLoops.h"
#include "support/StandinServer.h"

#include <algorithm>
#include <sys/stat.h>

namespace audioScannerTest
{
using namespace lumenara::test;

namespace
{
    // The base class is constructed before the members and destroyed after them, so whatever
    // folders it sets up are there for the whole life of the library.
    struct Scanning : FreshLibraryFolders
    {
        // Finds a file's entry by its full path. A file that is not listed gives an invalid tree,
        // which the tests read as "left out".
        juce::ValueTree entryOf (const juce::ValueTree& list, const juce::File& file) const
        {
            return list.getChildWithProperty ("path", file.getFullPathName());
        }

        juce::File folder = makeTempFolder ("scan");
        LibraryManager library;
    };
}

// Writes the files, scans their folder once, then checks each file against both lists and finally
// the total, which accounts for the files that must be missing.
TEST_F (Scanning, RealFilesBecomeSamplesUnderSixtySecondsAndTracksFromSixty)
{
    struct Case { const char* name; double seconds; bool isTrack; };
    // The limit itself belongs to the tracks: 59.99 seconds is a sample and 60.0 is a track. The
    // last row lies one folder deeper than the product's own folder, and so is kept, unlike
    // bank.wav below.
    const Case cases[] = {
        { "Drums/kick.wav",     1.0,   false },
        { "Drums/almost.flac",  59.99, false },
        { "Drums/minute.flac",  60.0,  true },
        { "Drums/loop.ogg",     2.0,   false },
        { "Drums/long.ogg",     61.0,  true },
        { "Drums/hat_P.wav",    0.5,   false },   // only "_p" in lower case marks a preview
        { "Lumenara Synth/Pads/kept.wav", 0.5, false },
    };

    for (const auto& c : cases)
        ASSERT_TRUE (writeAudioFile (folder.getChildFile (c.name), c.seconds)) << c.name;

    // Kept out of the table because an MP3 is made of whole frames, so its length can only be near
    // the two seconds asked for; it is checked with a wider tolerance.
    const auto mp3 = folder.getChildFile ("Drums/tune.mp3");
    writeSilentMp3 (mp3, 2.0);

    // Left out: a store preview, a file lying directly in the product's folder, files that
    // only look like audio, and a chained Ogg whose second part has fewer channels than its
    // first (a preview of it read past libvorbis's buffers).
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("Drums/hat_p.wav"), 0.5));
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("Lumenara Synth/bank.wav"), 0.5));
    folder.getChildFile ("Drums/broken.wav").replaceWithText ("not audio at all");
    lumenara::test::hostile::write (folder.getChildFile ("Drums/chained.ogg"),
                                    lumenara::test::hostileOgg::chain (lumenara::test::hostileOgg::encode (9600),
                                                                       lumenara::test::hostileOgg::encode (4800, 1)));
    folder.getChildFile ("Drums/notes.txt").replaceWithText ("kick, hat");

    ASSERT_TRUE (settle (library));
    library.scanDirectory (folder);
    // The scan runs in the background, so the lists can be compared only once the library has
    // settled again.
    ASSERT_TRUE (settle (library));

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        const auto sample = entryOf (library.getSamples(), file);
        const auto track = entryOf (library.getTracks(), file);

        // Both lists are asked about each file, so one that landed in both, or in the wrong one,
        // fails here.
        EXPECT_EQ (sample.isValid(), ! c.isTrack) << c.name;
        EXPECT_EQ (track.isValid(), c.isTrack) << c.name;

        // If the file is missing from its list this is an invalid tree, whose properties read as
        // empty; the checks below then fail with the file's name and do not crash.
        const auto entry = c.isTrack ? track : sample;
        EXPECT_NEAR ((double) entry["length"], c.seconds, 0.01) << c.name;
        // The artist is the name of the folder directly above the file, so kept.wav has "Pads" and
        // not the product's name.
        EXPECT_EQ (entry["artist"].toString(), file.getParentDirectory().getFileName()) << c.name;
        EXPECT_EQ (entry["title"].toString(), file.getFileNameWithoutExtension()) << c.name;
    }

    EXPECT_NEAR ((double) entryOf (library.getSamples(), mp3)["length"], 2.0, 0.05);

    // Seven rows and the MP3 make eight. The files to be left out are not looked up one by one; a
    // single one of them in either list would raise this total.
    const auto expected = juce::numElementsInArray (cases) + 1;
    EXPECT_EQ (library.getSamples().getNumChildren() + library.getTracks().getNumChildren(), expected);
    EXPECT_TRUE (library.getLibraryRoot().getChildWithName ("directories").getChildWithProperty ("path", folder.getFullPathName()).isValid());
}

// The minute's limit holds for MP3 files too. The length is a full second past it, so rounding to
// whole frames cannot bring the file back under sixty.
TEST_F (Scanning, AnMp3OfAMinuteIsATrack)
{
    const auto mp3 = folder.getChildFile ("tune.mp3");
    writeSilentMp3 (mp3, 61.0);

    ASSERT_TRUE (settle (library));
    library.scanDirectory (folder);
    ASSERT_TRUE (settle (library));

    EXPECT_TRUE (entryOf (library.getTracks(), mp3).isValid());
}

TEST_F (Scanning, AScanFollowsLinksAndEntersEachRealFolderOnce)
{
    // A folder kept elsewhere and linked in is scanned, through the link; a link back to a
    // folder the scan enters ends there, and a folder inside keeps its own path; a link that
    // leads nowhere is passed over.
    const auto outside = makeTempFolder ("outside");
    ASSERT_TRUE (writeAudioFile (outside.getChildFile ("Drums/kick.wav"), 0.5));
    ASSERT_TRUE (writeAudioFile (outside.getChildFile ("single.wav"), 0.5));
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("Kit/inner.wav"), 0.5));

    // Each row is a link inside the scanned folder and what it points to. The rows cover links to
    // files and to folders, inside and outside, and three kinds that must not hold the scan up:
    // those that lead back, those that lead nowhere, and one that points to itself.
    const struct { const char* link; juce::File target; } links[] = {
        { "Drums",             outside.getChildFile ("Drums") },          // a folder outside
        { "alias.wav",         outside.getChildFile ("single.wav") },     // a file outside
        { "Kit/inner alias.wav", folder.getChildFile ("Kit/inner.wav") }, // a file beside it
        { "Kit/up",            folder },                                  // back to a parent
        { "Kit/again",         folder.getChildFile ("Kit") },             // to itself
        { "Kit link",          folder.getChildFile ("Kit") },             // a folder walked by its own path
        { "Drums again",       outside.getChildFile ("Drums") },          // a folder entered already
        { "gone.wav",          folder.getChildFile ("missing.wav") },     // leads nowhere
        { "gone",              folder.getChildFile ("missing") },
        { "loop.wav",          folder.getChildFile ("loop.wav") },
    };

    // JUCE's call is made on the target and is given the link to create. Kit already exists by
    // now, because inner.wav was written into it, so links can be placed inside it.
    for (const auto& l : links)
        ASSERT_TRUE (l.target.createSymbolicLink (folder.getChildFile (l.link), true)) << l.link;

    // From the folder outside back into the scanned one: entered already.
    ASSERT_TRUE (folder.createSymbolicLink (outside.getChildFile ("Drums/back"), true));

    // A pipe named like audio would block any reader that opens it.
    ASSERT_EQ (::mkfifo (folder.getChildFile ("pipe.wav").getFullPathName().toRawUTF8(), 0600), 0);

    ASSERT_TRUE (settle (library));
    library.scanDirectory (folder);
    // A walk that went round and round through the links, or a read stuck on the pipe, would show
    // here as a library that does not settle.
    ASSERT_TRUE (settle (library, 10000));

    // The order in which a folder's contents are walked is not fixed, so the found and the
    // expected paths are both sorted before they are compared.
    auto found = pathsIn (library.getSamples());
    found.sort (false);

    // The linked folder outside is entered once, by whichever of its two links came first.
    const auto kick = found.indexOf (folder.getChildFile ("Drums/kick.wav").getFullPathName()) >= 0
                          ? folder.getChildFile ("Drums/kick.wav") : folder.getChildFile ("Drums again/kick.wav");

    // Only folders are entered once; files are listed by path. So inner.wav appears twice, under
    // its own name and under its alias, and a linked file is listed by the link's path and not the
    // target's.
    juce::StringArray expected { folder.getChildFile ("alias.wav").getFullPathName(),
                                 folder.getChildFile ("Kit/inner alias.wav").getFullPathName(),
                                 folder.getChildFile ("Kit/inner.wav").getFullPathName(),
                                 kick.getFullPathName() };
    expected.sort (false);
    // Joined into one text, so a failure prints both whole lists, a path to a line.
    EXPECT_EQ (found.joinIntoString ("\n"), expected.joinIntoString ("\n"));
}

// Both folders are scan roots and each leads into the other, so hat.wav can be reached as
// other/linked/hat.wav and as audio/via-link/hat.wav. The three files must still come out once
// each: from the scanner alone, from the library's list, and from the list on disk.
TEST_F (Scanning, FoldersToScanThatLinkIntoEachOtherListEachFileOnceAndSoDoesTheSavedList)
{
    // "audio/via-link" leads to "other/linked", whose "loop-to-audio" leads back to "audio".
    const auto base = makeTempFolder ("scan-roots");
    const auto audio = base.getChildFile ("audio"), other = base.getChildFile ("other");
    const juce::Array<juce::File> files { audio.getChildFile ("kick.wav"), other.getChildFile ("linked/hat.wav"),
                                          other.getChildFile ("tom.wav") };
    // Writing hat.wav also creates the folder "linked", which has to exist before the link back to
    // audio can be placed in it.
    for (const auto& f : files)
        ASSERT_TRUE (writeAudioFile (f, 0.1));

    ASSERT_TRUE (other.getChildFile ("linked").createSymbolicLink (audio.getChildFile ("via-link"), true));
    ASSERT_TRUE (audio.createSymbolicLink (other.getChildFile ("linked/loop-to-audio"), true));

    // The scanner itself, handed both folders.
    {
        // Manual reset and already signalled, so a wait on it returns at once, however often it is
        // made. No library is loading a catalogue here that could signal it later.
        juce::WaitableEvent catalogueRead (true);
        catalogueRead.signal();

        // The lock, the list and the event are declared before the scanner, so they are destroyed
        // after it; the scanner's callback refers to the first two.
        juce::CriticalSection lock;
        juce::StringArray delivered;
        // Found files may come in several batches, so each call adds to the list. The lock guards
        // it against the reading further down, as the callback may run on another thread.
        AudioScanner scanner ([&] (std::vector<AudioScanner::Found>&& found)
        {
            const juce::ScopedLock sl (lock);
            for (const auto& f : found)
                delivered.add (f.facts.file.getFullPathName());
        }, catalogueRead);

        scanner.scan ({ audio.getFullPathName(), other.getFullPathName() }, 1);
        // An ASSERT would leave this block on failure and destroy the scanner in the middle of its
        // walk, so a scan that runs past its bound is handed to endProgramUnless.
        endProgramUnless (pumpUntil ([&] { return ! scanner.isScanning(); }, walkBoundMs), "the scan");

        const juce::ScopedLock sl (lock);
        EXPECT_EQ (sortedPaths (delivered), sortedPaths (files));
    }

    // The library's scan, and the list it saves when it goes.
    {
        // A library of the test's own, in its own block, since the list is saved when a library is
        // destroyed. The fixture's library lives until the test is over, too late for the file to
        // be read below.
        LibraryManager own;
        ASSERT_TRUE (settle (own));
        juce::FileSearchPath paths;
        paths.add (audio);
        paths.add (other);
        own.rescanLibrary (paths);
        endProgramUnless (settle (own, walkBoundMs), "the scan");

        EXPECT_EQ (sortedPaths (pathsIn (own.getSamples())), sortedPaths (files));
    }

    // Read from disk only after the block above has closed; before that the list might not have
    // been written.
    const auto saved = LibraryFiles::read (LibraryFiles::getFile ("Samples"), LibraryFiles::maxListBytes).tree;
    EXPECT_EQ (sortedPaths (pathsIn (saved)), sortedPaths (files));
}

// Two good files stand beside two unreadable ones, so the listed samples and the skipped files are
// counted apart, and the log must name each skipped file with its reason.
TEST_F (Scanning, SkippedFilesAreCountedAndEachIsLoggedWithItsReason)
{
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("good.wav"), 0.1));
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("Kit/good.ogg"), 0.5));
    const auto damaged = folder.getChildFile ("Kit/damaged.wav");
    damaged.replaceWithText ("RIFF and then nothing a reader could take");
    const auto chained = folder.getChildFile ("chained.ogg");
    lumenara::test::hostile::write (chained, lumenara::test::hostileOgg::chain (lumenara::test::hostileOgg::encode (9600),
                                                                                lumenara::test::hostileOgg::encode (4800, 1)));

    // Starts before the scan, so that the lines the scan writes are caught.
    LogCapture log;
    ASSERT_TRUE (settle (library));
    library.scanDirectory (folder);
    ASSERT_TRUE (settle (library));

    EXPECT_EQ (library.getSamples().getNumChildren(), 2);
    EXPECT_EQ (library.getFilesSkippedByLastScan(), 2);

    const auto lines = log.getLines();
    for (const auto& file : { damaged, chained })
    {
        const auto line = std::find_if (lines.begin(), lines.end(), [&] (const juce::String& l) { return l.contains (file.getFullPathName()); });
        // An ASSERT, because the iterator is dereferenced below; a missing line prints the whole
        // log to search through.
        ASSERT_NE (line, lines.end()) << file.getFullPathName() << "\n" << lines.joinIntoString ("\n");

        // The opener's own refusal, whole.
        AudioFileOpener::Opened opened;
        // The expected reason comes from opening the file again with the same opener, so both
        // files must still be there and are deleted only afterwards.
        EXPECT_EQ (*line, "Scan: " + AudioFileOpener::open (file, opened).getErrorMessage() + "; skipped");
    }

    // A later scan that skips nothing says so.
    damaged.deleteFile();
    chained.deleteFile();
    library.scanDirectory (folder);
    ASSERT_TRUE (settle (library));
    // The count belongs to the last scan alone: it goes back from 2 to 0 and is not added up over
    // scans.
    EXPECT_EQ (library.getFilesSkippedByLastScan(), 0);
}

// While the scan runs, this thread keeps taking the library's lock and asking for a list, and
// times each turn. A scan that held the lock for long, or did its work on this thread, would show
// up as a long turn.
TEST_F (Scanning, ALargeScanRunsBesideTheMessageThreadAndTheLibraryLock)
{
    // Many tiny files: enough work for the scan to be caught running, while each file is quick to
    // write.
    for (int i = 0; i < 1500; ++i)
        ASSERT_TRUE (writeAudioFile (folder.getChildFile ("many/" + juce::String (i) + ".wav"), 0.01));

    ASSERT_TRUE (settle (library));
    library.scanDirectory (folder);

    // Guards against an empty pass: if the scan had ended before the first look, the longest wait
    // would still be 0.0 and would satisfy the limit below.
    auto sawScanning = false;
    double longestWaitMs = 0.0;

    while (library.isScanning())
    {
        sawScanning = true;

        const auto start = juce::Time::getMillisecondCounterHiRes();
        {
            // The inner block gives the lock back before the messages are pumped, so the scan can
            // add what it found. The time measured covers both the wait for the lock and the
            // query.
            const juce::ScopedLock sl (library.getLock());
            library.getPresetsListFor ("Lumenara Synth");
        }
        longestWaitMs = juce::jmax (longestWaitMs, juce::Time::getMillisecondCounterHiRes() - start);

        pumpMessages (5);
    }

    ASSERT_TRUE (settle (library));
    EXPECT_TRUE (sawScanning);
    EXPECT_LT (longestWaitMs, 50.0);
    EXPECT_EQ (library.getSamples().getNumChildren(), 1500);
}

// Only what scans found depends on the folders given. The clip from the store has no file in
// either folder, so a rescan that simply emptied the library would lose it.
TEST_F (Scanning, ARescanReplacesWhatScansFoundAndKeepsTheStoreClips)
{
    const auto a = makeTempFolder ("scan-a");
    const auto b = makeTempFolder ("scan-b");
    ASSERT_TRUE (writeAudioFile (a.getChildFile ("from a.wav"), 0.5));
    ASSERT_TRUE (writeAudioFile (b.getChildFile ("from b.wav"), 0.5));

    ASSERT_TRUE (settle (library));
    library.addOrUpdateAsset (juce::ValueTree ("clip", { { "id", 1003 }, { "title", "Loop 03" }, { "owned", 1 } }));

    library.scanDirectory (a);
    // The same folder is scanned twice on purpose: it must be recorded once among the directories,
    // which the count below checks.
    library.scanDirectory (a);
    ASSERT_TRUE (settle (library));
    const auto directories = library.getLibraryRoot().getChildWithName ("directories");
    const auto recorded = pathsIn (directories);
    EXPECT_EQ (std::count (recorded.begin(), recorded.end(), a.getFullPathName()), 1);
    EXPECT_TRUE (entryOf (library.getSamples(), a.getChildFile ("from a.wav")).isValid());

    juce::FileSearchPath paths;
    paths.add (b);
    // Only the second folder is given, so the sample from the first one must go although its file
    // still exists.
    library.rescanLibrary (paths);
    ASSERT_TRUE (settle (library));

    EXPECT_FALSE (entryOf (library.getSamples(), a.getChildFile ("from a.wav")).isValid());
    EXPECT_TRUE (entryOf (library.getSamples(), b.getChildFile ("from b.wav")).isValid());
    EXPECT_TRUE (library.isClipOwned (1003));
}

// The folder and the file both have a # in their names, to show which properties keep it: title
// and filename drop it, while name and artist leave it in.
TEST_F (Scanning, AFileAddedTwiceStaysOneEntryAndKeepsItsMeasuredLength)
{
    const auto file = folder.getChildFile ("Kit #2/snare #1.wav");
    ASSERT_TRUE (writeAudioFile (file, 1.0));

    ASSERT_TRUE (settle (library));
    auto first = library.addSample (file, false);
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first["title"].toString(), "snare 1");
    EXPECT_EQ (first["filename"].toString(), "snare 1");
    EXPECT_EQ (first["name"].toString(), "snare #1");
    EXPECT_EQ (first["artist"].toString(), "Kit #2");

    // The file is now twice as long, but the entry must keep the 1.0 second first measured: adding
    // a path that is already listed neither makes a second entry nor measures again.
    ASSERT_TRUE (writeAudioFile (file, 2.0));
    library.addSample (file, false);

    ASSERT_EQ (library.getSamples().getNumChildren(), 1);
    EXPECT_NEAR ((double) library.getSamples().getChild (0)["length"], 1.0, 1e-6);

    // What no format can read is still a sample, without a length; it is never a track.
    const auto broken = folder.getChildFile ("broken.wav");
    broken.replaceWithText ("text");
    EXPECT_TRUE (library.addSample (broken, false).isValid());
    EXPECT_FALSE (entryOf (library.getSamples(), broken).hasProperty ("length"));
    EXPECT_FALSE (library.addTrack (broken, false).isValid());
    EXPECT_FALSE (library.addAudio (folder.getChildFile ("gone.wav"), false).isValid());
}

} // namespace audioScannerTest

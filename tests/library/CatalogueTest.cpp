// Lookups, menus and deletion over the catalogue.

#include "LibraryTestSupport.h"

#include "online/DownloadLocation.h"

#include <thread>

namespace catalogueTest
{
using namespace lumenara::test;

namespace
{
    // Runs a real LibraryManager on emptied folders and checks its menus, lookups, path handling
    // and deletion. The base constructor clears the folders before the library member is built, so
    // a test starts with no stored entries. Tests put entries straight into the list trees or go
    // through the manager's own calls, then read the outcome back from the manager and the disk.
    struct Catalogue : FreshLibraryFolders
    {
        Catalogue()
        {
            // Loading and any scan finish first, so nothing from them arrives among the entries a
            // test adds.
            settle (library);
        }

        juce::ValueTree addEntry (const juce::String& list, const juce::String& artist, const juce::String& title)
        {
            const juce::ScopedLock sl (library.getLock());
            // A list other than "Samples" gets a Track entry. The path is only text, such as
            // /music/A/one.wav; no file is made for it.
            juce::ValueTree entry (list == "Samples" ? "Sample" : "Track",
                                   { { "artist", artist }, { "title", title }, { "path", "/music/" + artist + "/" + title + ".wav" } });
            // The list must already be under the root: an unknown name gives an invalid tree, and
            // the entry would be attached to nothing.
            library.getLibraryRoot().getChildWithName (list).appendChild (entry, nullptr);
            return entry;
        }

        /** Each sub-menu's name with its items' texts and ids: "A: one=100001, two=100002". */
        static juce::StringArray describe (const juce::PopupMenu& menu)
        {
            juce::StringArray lines;
            for (juce::PopupMenu::MenuItemIterator artist (menu); artist.next();)
            {
                juce::StringArray items;
                if (auto* sub = artist.getItem().subMenu.get())
                    for (juce::PopupMenu::MenuItemIterator item (*sub); item.next();)
                        items.add (item.getItem().text + "=" + juce::String (item.getItem().itemID));
                // An item without a sub-menu still gives a line, with nothing after the colon.
                lines.add (artist.getItem().text + ": " + items.joinIntoString (", "));
            }
            return lines;
        }

        LibraryManager library;
    };
}

TEST_F (Catalogue, MenusGroupByArtistAfterSortingAndTracksNeverShareIdsWithSamples)
{
    addEntry ("Samples", "B", "two");
    addEntry ("Samples", "A", "one");
    addEntry ("Samples", "B", "Ten");
    addEntry ("Tracks", "Z", "song");

    EXPECT_EQ (describe (library.getSamplesMenu()), juce::StringArray ("A: one=100000", "B: Ten=100001, two=100002"));
    // Number 1 is the distance of Ten's id from the first sample id, 100001 - 100000, so asset
    // numbers and menu ids follow the same sorted order.
    EXPECT_EQ (library.getAssetNumber (1)["title"].toString(), "Ten");
    EXPECT_EQ (describe (library.getTracksMenu()), juce::StringArray ("Z: song=200000"));

    // While the lock is held elsewhere nothing is sorted: runs of one artist come as they lie.
    addEntry ("Samples", "A", "zero");
    // The first event says the lock is taken, the second lets the holder release it. The holder
    // has to be another thread, because a juce::CriticalSection is re-entrant and would let its
    // own thread through.
    juce::WaitableEvent held, sorted;
    std::thread holder ([&]
    {
        const juce::ScopedLock sl (library.getLock());
        held.signal();
        // The time limit frees the lock in the end even if sortSamples were to block on it, so the
        // two threads cannot wait for each other for ever.
        sorted.wait (60000);
    });
    EXPECT_TRUE (held.wait (60000));
    library.sortSamples();
    sorted.signal();
    // The holder uses the events and the library by reference, so it must end before they go out
    // of scope.
    holder.join();
    // After one, Ten and two the new entry lay at index 3. A sort would have moved it up to the
    // other entry of artist A.
    EXPECT_EQ (library.getSamples().getChild (3)["title"].toString(), "zero");

    EXPECT_EQ (library.getArtistList(), juce::StringArray ("Z"));
}

TEST_F (Catalogue, LookupsFindSamplesBeforeTracksAndScannedFoldersLast)
{
    const auto sample = addEntry ("Samples", "A", "clip");
    const auto path = sample["path"].toString();

    {
        const juce::ScopedLock sl (library.getLock());
        // The preset mentions the same path in audioFile, so the lookup below has two candidates
        // and must return the sample. The preset is also what copyMeta has to find at the end.
        library.getPresetsListFor ("Lumenara Synth").appendChild (juce::ValueTree ("Preset", { { "audioFile", path } }), nullptr);
    }

    // ValueTree equality means the same underlying node; a copy with equal properties would fail.
    EXPECT_EQ (library.getItemWithPath (path), sample);

    const auto folder = makeTempFolder ("scanned");
    library.scanDirectory (folder);
    settle (library);
    EXPECT_EQ (library.getItemWithPath (folder.getFullPathName()).getType().toString(), "dir");

    EXPECT_TRUE (library.existsInLibrary (juce::String ("clip")));
    EXPECT_TRUE (library.existsInLibrary (juce::File (path)));
    EXPECT_FALSE (library.existsInLibrary (juce::File ("/music/none.wav")));

    library.copyMeta (juce::ValueTree ("meta", { { "audioFile", path }, { "bpm", 120 } }));
    EXPECT_EQ ((int) library.getPresetsListFor ("Lumenara Synth").getChild (0)["bpm"], 120);
}

TEST_F (Catalogue, PathsInAnyFormFindOneEntryAndWebAddressesNone)
{
    const auto file = makeTempFolder ("tracks").getChildFile ("my song.wav");
    ASSERT_TRUE (writeAudioFile (file, 0.5));

    const auto asUrl = "file://" + file.getFullPathName().replace (" ", "%20");
    const auto first = library.getOrCreateTrackWithPath (asUrl);
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first["path"].toString(), file.getFullPathName());
    // The stored filename loses both the space and the extension: "my song.wav" becomes "mysong".
    EXPECT_EQ (first["filename"].toString(), "mysong");
    EXPECT_EQ (first["artist"].toString(), "unknown");

    EXPECT_EQ (library.getOrCreateTrackWithPath (file.getFullPathName()), first);
    EXPECT_EQ (library.getTracks().getNumChildren(), 1);

    EXPECT_FALSE (library.getOrCreateTrackWithPath ("https://example.org/song.wav").isValid());
    EXPECT_FALSE (library.getOrCreateTrackWithPath ("/no/such/song.wav").isValid());
}

TEST_F (Catalogue, DeletingRemovesTheEntryButOnlyTheProductsOwnDownloadsFromDisk)
{
    const auto own = SharedFolders::getUserFolder ("Samples/Downloads").getChildFile ("bought.wav");
    const auto users = makeTempFolder ("my music").getChildFile ("original.wav");
    ASSERT_TRUE (writeAudioFile (own, 0.5));
    ASSERT_TRUE (writeAudioFile (users, 0.5));

    const auto ownEntry = library.addSample (own, false);
    const auto usersEntry = library.addSample (users, false);
    ASSERT_EQ (library.getSamples().getNumChildren(), 2);

    library.deleteItem (library.getSamples().getChildWithProperty ("path", own.getFullPathName()));
    library.deleteItem (library.getSamples().getChildWithProperty ("path", users.getFullPathName()));

    EXPECT_EQ (library.getSamples().getNumChildren(), 0);
    EXPECT_FALSE (own.exists());
    EXPECT_TRUE (users.existsAsFile());

    // A store item's preview is found from its link, where downloads put it.
    const juce::URL link ("https://example.org/API/Media/1/Pack/previews/tone_p.mp3");
    // An empty File would mean the link has no place on disk, and the steps below would then work
    // on an empty path.
    const auto preview = DownloadLocation::forAddress (link);
    ASSERT_NE (preview, juce::File());
    preview.getParentDirectory().createDirectory();
    preview.replaceWithText ("preview");

    // The item's parent is a tree outside the library's lists, and its path names the user's file
    // while its link names a download. Deletion must detach it from the parent it has and remove
    // the preview alone.
    juce::ValueTree viewCopy ("view");
    juce::ValueTree item ("sample", { { "id", 4 }, { "preview_link", link.toString (true) }, { "path", users.getFullPathName() } });
    viewCopy.appendChild (item, nullptr);
    library.deleteItem (item);

    EXPECT_FALSE (preview.exists());
    EXPECT_TRUE (users.existsAsFile());
    EXPECT_EQ (viewCopy.getNumChildren(), 0);
}

} // namespace catalogueTest

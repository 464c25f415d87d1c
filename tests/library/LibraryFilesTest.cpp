// The library's files: first start, the catalogue read at start and written at the end,
// the scan folders, and what happens to files that cannot be read.

#include "LibraryTestSupport.h"

#include "framework/MySharedData.h"

namespace libraryFilesTest
{
using namespace lumenara::test;

namespace
{
    // Checks what the library reads at start and writes on closing, by opening and closing
    // managers in inner scopes and looking at the files around them. Lists are stored as binary
    // ValueTrees, so the helpers can read a file back or turn a tree into bytes to be damaged.
    // Stored files are prepared before a manager is made, and written ones are read after its
    // destructor has run.
    struct LibraryFiles_ : FreshLibraryFolders
    {
        static juce::ValueTree readTree (const juce::File& file)
        {
            juce::FileInputStream in (file);
            // A file that cannot be opened gives an invalid tree. A valid result does not prove
            // the file whole, since readFromStream also accepts a stream that ends early.
            return in.openedOk() ? juce::ValueTree::readFromStream (in) : juce::ValueTree();
        }

        static juce::StringArray scanPathsOf (const LibraryManager& library)
        {
            juce::StringArray paths;
            for (int i = 0; i < library.getScanPaths().getNumPaths(); ++i)
                paths.add (library.getScanPaths()[i].getFullPathName());
            return paths;
        }

        static juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
        {
            juce::MemoryOutputStream out;
            tree.writeToStream (out);
            return out.getMemoryBlock();
        }
    };
}

TEST_F (LibraryFiles_, FirstStartMakesNoEmptyFolderAnnouncesOnceAndWritesEmptyListsAtTheEnd)
{
    {
        // The shared data lives as long as some pointer to it does, so the end of this scope
        // closes the library if nobody else holds one. The file checks after the scope depend on
        // that.
        juce::SharedResourcePointer<MySharedData> shared;
        auto& library = shared->getLibrary();
        // Added before messages are pumped, so the start's announcement is counted. Being declared
        // after the shared pointer, it is also destroyed first and can still unregister from a
        // living library.
        ChangeCounter changes (library);

        // The scanned downloads folder is made by whatever first writes into it, not ahead.
        EXPECT_FALSE (SharedFolders::getUserFolder ("Samples/Downloads").exists());
        EXPECT_TRUE (LibraryFiles::getFile ("Settings").existsAsFile());
        EXPECT_EQ (LibraryFiles::getFile ("Settings").getSize(), 0);

        ASSERT_TRUE (settle (library));
        // The extra time would let a second announcement arrive and spoil the count.
        pumpMessages (200);
        EXPECT_EQ (changes.count, 1);

        juce::StringArray types;
        for (const auto& child : library.getLibraryRoot())
            types.add (child.getType().toString());
        EXPECT_EQ (types.joinIntoString (","), "Packs,Presets,Samples,Tracks,directories");

        // Nothing is written before the product closes.
        for (auto& name : LibraryFiles::getListNames())
            EXPECT_FALSE (LibraryFiles::getFile (name).exists()) << name;
    }

    for (auto& name : LibraryFiles::getListNames())
    {
        const auto list = readTree (LibraryFiles::getFile (name));
        // An absent file reads as an invalid tree with an empty type name, so this check also
        // proves that the file was written.
        EXPECT_EQ (list.getType().toString(), name);
        EXPECT_EQ (list.getNumChildren(), 0) << name;
    }

    const auto settings = readTree (LibraryFiles::getFile ("Settings"));
    EXPECT_EQ (settings.getType().toString(), "settings");
    ASSERT_EQ (settings.getNumChildren(), 2);
    EXPECT_EQ (settings.getChild (0).getType().toString(), "Library");
    EXPECT_EQ (settings.getChild (1).getType().toString(), "PathList");
    EXPECT_EQ (settings.getChild (1).getNumChildren(), 0);
}

TEST_F (LibraryFiles_, TheCatalogueAndTheScanFoldersComeBackAfterARestartEachFolderOnce)
{
    const auto a = makeTempFolder ("folder-a");
    const auto b = makeTempFolder ("folder-b");

    {
        LibraryManager library;
        ASSERT_TRUE (settle (library));

        juce::FileSearchPath paths;
        // FileSearchPath::add keeps duplicates, so four folders are handed over. The stored list
        // must hold two, in order of first appearance: a, then b.
        for (const auto& f : { a, a, b, a })
            paths.add (f);
        library.rescanLibrary (paths);

        library.getPresetsListFor ("Lumenara Synth").appendChild (juce::ValueTree ("Preset", { { "name", "Glass" } }), nullptr);
        library.updatePackMeta ("Lumenara Synth", juce::ValueTree ("reply", { { "id", 5 }, { "name", "Glass Pack" } }));
        // The rescan is over before the scope closes the library, so what is stored does not
        // depend on how far it had got.
        ASSERT_TRUE (settle (library));
    }

    const auto stored = readTree (LibraryFiles::getFile ("Settings")).getChildWithName ("PathList");
    ASSERT_EQ (stored.getNumChildren(), 2);
    EXPECT_EQ (stored.getChild (0)["path"].toString(), a.getFullPathName());
    EXPECT_EQ (stored.getChild (1)["path"].toString(), b.getFullPathName());

    // A folder deleted since is dropped when the settings are read.
    b.deleteRecursively();

    LibraryManager library;
    // A ValueTree handle refers to a shared node. The stored presets must be merged into that
    // node; if it were replaced, this handle would stay empty.
    const auto presetsTaken = library.getPresets();   // a handle taken before the files are read
    ASSERT_TRUE (settle (library));

    EXPECT_EQ (scanPathsOf (library), juce::StringArray (a.getFullPathName()));
    EXPECT_TRUE (presetsTaken.getChildWithName ("Lumenara Synth").getChildWithProperty ("name", "Glass").isValid());
    EXPECT_EQ ((int) library.getPackMeta ("Lumenara Synth", 5)["id"], 5);
}

TEST_F (LibraryFiles_, EntriesMadeBeforeTheFilesAreReadKeepTheirPlaceBesideTheStoredOnes)
{
    juce::ValueTree stored ("Presets");
    stored.appendChild (juce::ValueTree ("Lumenara Synth", {}, { juce::ValueTree ("Preset", { { "name", "Stored" } }) }), nullptr);
    ASSERT_TRUE (LibraryFiles::write (LibraryFiles::getFile ("Presets"), stored).wasOk());

    LibraryManager library;

    // A processor asks for its list at once, before the reader's work reaches the catalogue.
    auto list = library.getPresetsListFor ("Lumenara Synth");
    list.appendChild (juce::ValueTree ("Preset", { { "name", "Made Now" } }), nullptr);

    ASSERT_TRUE (settle (library));

    // A parent shows that the list handed out early is still part of the catalogue. Had loading
    // swapped in another node, whatever its holder adds later would be lost.
    EXPECT_TRUE (list.getParent().isValid());
    ASSERT_EQ (list.getNumChildren(), 2);
    // The stored entry comes first although the other was in the list before it, so loading puts
    // stored entries ahead of new ones.
    EXPECT_EQ (list.getChild (0)["name"].toString(), "Stored");
    EXPECT_EQ (list.getChild (1)["name"].toString(), "Made Now");
}

TEST_F (LibraryFiles_, AListThatCannotBeReadIsKeptAsideAndTheOthersStillLoad)
{
    juce::ValueTree tracks ("Tracks");
    for (int i = 0; i < 20; ++i)
        tracks.appendChild (juce::ValueTree ("Track", { { "path", "/music/track " + juce::String (i) + ".wav" } }), nullptr);

    // A list cut short by a crash: JUCE alone would read the part that is there.
    auto damaged = bytesOf (tracks);
    // The first half still holds the root's type and its child count of 20, so the stream promises
    // more entries than follow.
    damaged.setSize (damaged.getSize() / 2);
    LibraryFiles::getFile ("Tracks").replaceWithData (damaged.getData(), damaged.getSize());

    juce::ValueTree packs ("Packs");
    packs.appendChild (juce::ValueTree ("Lumenara Synth", {}, { juce::ValueTree ("pack", { { "id", 9 }, { "name", "Nine" } }) }), nullptr);
    ASSERT_TRUE (LibraryFiles::write (LibraryFiles::getFile ("Packs"), packs).wasOk());

    // A folder where a list belongs is nobody's list file: it is left alone.
    LibraryFiles::getFile ("Samples").createDirectory();

    {
        LibraryManager library;
        ChangeCounter changes (library);
        ASSERT_TRUE (settle (library));

        // One list that fails and another that is no file do not change the number of
        // announcements.
        EXPECT_EQ (changes.count, 1);
        EXPECT_EQ (library.getTracks().getNumChildren(), 0);
        EXPECT_EQ ((int) library.getPackMeta ("Lumenara Synth", 9)["id"], 9);

        const auto aside = LibraryFiles::getFile ("Tracks.unreadable");
        ASSERT_TRUE (aside.existsAsFile());
        juce::MemoryBlock keptBytes;
        aside.loadFileAsData (keptBytes);
        // The bytes must match exactly, because closing writes a new Tracks file and this copy is
        // then all that is left of the old one.
        EXPECT_EQ (keptBytes, damaged);
    }

    EXPECT_TRUE (readTree (LibraryFiles::getFile ("Tracks")).isValid());
    // Child 0 is the product's node; its single child is the stored pack, neither lost nor doubled
    // by the load and the write.
    EXPECT_EQ (readTree (LibraryFiles::getFile ("Packs")).getChild (0).getNumChildren(), 1);
    EXPECT_TRUE (LibraryFiles::getFile ("Samples").isDirectory());
    EXPECT_TRUE (LibraryFiles::getFile ("Tracks.unreadable").existsAsFile());
}

TEST_F (LibraryFiles_, ALibraryClosedAtOnceKeepsTheStoredListsWhateverTheReaderGotTo)
{
    juce::ValueTree samples ("Samples");
    for (int i = 0; i < 2000; ++i)
        samples.appendChild (juce::ValueTree ("Sample", { { "path", "/music/" + juce::String (i) + ".wav" } }), nullptr);
    ASSERT_TRUE (LibraryFiles::write (LibraryFiles::getFile ("Samples"), samples).wasOk());

    for (int round = 0; round < 5; ++round)
    {
        {
            // The manager goes without a message being pumped, so the reader's work may not have
            // reached the catalogue. Writing the lists as they stand in memory could then replace
            // 2000 entries with none.
            LibraryManager library;
        }

        // How far the reader gets can differ from round to round. Each round starts from the file
        // the last one left, so a loss would carry on into the later counts.
        EXPECT_EQ (readTree (LibraryFiles::getFile ("Samples")).getNumChildren(), 2000) << round;
    }
}

} // namespace libraryFilesTest

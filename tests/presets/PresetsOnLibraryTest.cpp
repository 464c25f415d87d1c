// Presets kept in the content library's lists: two processors of one product share them, a
// store download racing local rescans and saves loses nothing, and a look at the folders that
// finds nothing new tells nobody.

#include "framework/FrameworkTestProcessors.h"
#include "library/LibraryManager.h"
#include "presets/PresetFolders.h"
#include "support/StandinServer.h"

#include <gtest/gtest.h>

namespace presetsOnLibraryTest
{
using namespace lumenara::test;

namespace
{
    const juce::String product ("Lumenara Synth");

    struct Counter : juce::ChangeListener
    {
        explicit Counter (juce::ChangeBroadcaster& b) : source (b)  { source.addChangeListener (this); }
        ~Counter() override                                        { source.removeChangeListener (this); }
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

        juce::ChangeBroadcaster& source;
        int count = 0;
    };

    /** The names of a list's entries, with how often each is there. */
    std::map<juce::String, int> namesIn (LibraryManager& library, const juce::ValueTree& list)
    {
        const juce::ScopedLock sl (library.getLock());
        std::map<juce::String, int> names;
        for (const auto& e : list)
            ++names[e["name"].toString()];
        return names;
    }
}

TEST (PresetsOnLibrary, ProcessorsOfOneProductShareTheLibrarysListAndItsPacks)
{
    PresetFolders::getUserPresets().deleteRecursively();
    PresetFolders::getMachinePresets().deleteRecursively();

    ScaleProcessor first ("Shared Keys"), second ("Shared Keys"), other ("Other Keys");
    auto& library = first.sharedData->getLibrary();
    ASSERT_TRUE (first.saveCurrentPresetAs ("Glass").wasOk());

    // One list, the library's, for both processors of the product; another product has its own.
    EXPECT_EQ (first.getPresetsTree(), library.getPresetsListFor ("Shared Keys"));
    EXPECT_EQ (second.getPresetsTree(), first.getPresetsTree());
    EXPECT_NE (other.getPresetsTree(), first.getPresetsTree());
    EXPECT_TRUE (second.getMetaForPreset ("Glass").hasProperty ("path"));
    EXPECT_EQ (second.getPresetPacks(), juce::StringArray ({ "User" }));
    EXPECT_EQ (second.getPresetsInPack ("User"), juce::StringArray ({ "Glass" }));

    // The other processor learns of the preset through the library's message, with no call of
    // its own: its list refreshes from the folders.
    EXPECT_TRUE (pumpUntil ([&] { return second.presetNames.contains ("Glass"); }, 5000));

    // The packs the entries name have library entries.
    second.getPackTree (true);
    EXPECT_TRUE (second.packsTree.getChildWithProperty ("name", "User").isValid());
    const juce::ScopedLock sl (library.getLock());
    EXPECT_TRUE (library.getPacks().getChildWithName ("Shared Keys").getChildWithProperty ("name", "User").isValid());
}

TEST (PresetsOnLibrary, ALookAtTheFoldersThatFindsNothingNewTellsNobody)
{
    PresetFolders::getUserPresets().deleteRecursively();
    ScaleProcessor p ("Quiet Keys");
    ASSERT_TRUE (p.saveCurrentPresetAs ("Still").wasOk());
    p.refreshPresetsNow();
    ASSERT_TRUE (pumpUntil ([&] { return p.sharedData->getLibrary().isCatalogueLoaded(); }, 10000));
    pumpMessages (500);

    Counter processor (p), library (p.sharedData->getLibrary());
    for (int i = 0; i < 3; ++i)
    {
        p.refreshPresetsNow();
        p.refreshPresetsTree();
        pumpUntil ([&] { return ! p.getPresetSearcher().isThreadRunning(); }, 5000);
        pumpMessages (100);
    }

    EXPECT_EQ (processor.count, 0);
    EXPECT_EQ (library.count, 0);
}

TEST (PresetsOnLibrary, AStoreDownloadRacingRescansAndSavesLosesNothing)
{
    StandinServer standin;
    ASSERT_TRUE (standin.isRunning()) << "python3 and tools/service-standin/standin.py are needed";
    PresetFolders::getUserPresets().deleteRecursively();

    ScaleProcessor p (product), q (product);
    auto& library = p.sharedData->getLibrary();
    constexpr int fourPack = 103;
    library.getServiceClient().getPresetPackInfo (fourPack);
    ASSERT_TRUE (pumpUntil ([&] { return library.getPackMeta (product, fourPack).getChildWithName ("presets").getNumChildren() == 4; }, 30000));

    // All three at once: the pack downloader's thread and client, both processors' searcher
    // threads walking the folders, and saves on the message thread.
    library.downloadPack (product, fourPack);
    juce::StringArray saved;
    for (int i = 0; i < 12; ++i)
    {
        p.getControlParameter (0)->setParamValue ((float) i);
        const auto name = "Race " + juce::String (i);
        ASSERT_TRUE (p.saveCurrentPresetAs (name).wasOk());
        saved.add (name);

        p.refreshPresetsTree();
        q.refreshPresetsTree();
        pumpMessages (5);
    }

    ASSERT_TRUE (pumpUntil ([&] { return ! library.isDownloadingPack (fourPack) && ! standin.requestsTo ("presets/download_preset/").isEmpty(); }, 60000));
    pumpUntil ([&] { return ! p.apiAdaptor.isDownloading() && ! q.getPresetSearcher().isThreadRunning(); }, 10000);

    juce::StringArray expected (saved);
    expected.addArray ({ "Four Preset 1", "Four Preset 2", "Four Preset 3" });

    // Every preset is on disk, listed once in the library's list with where it lies, and in
    // both processors' lists.
    const auto missing = [&]
    {
        const auto names = namesIn (library, p.getPresetsTree());
        juce::StringArray absent;
        for (const auto& n : expected)
        {
            if (names.count (n) == 0)             absent.add (n + " (library)");
            if (! p.presetNames.contains (n))     absent.add (n + " (first processor)");
            if (! q.presetNames.contains (n))     absent.add (n + " (second processor)");
        }
        return absent.joinIntoString (", ");
    };

    ASSERT_TRUE (pumpUntil ([&] { return missing().isEmpty(); }, 20000)) << "missing: " << missing();

    const auto names = namesIn (library, p.getPresetsTree());
    for (const auto& n : expected)
    {
        EXPECT_EQ (names.at (n), 1) << n;
        const auto file = p.getPresetFile (n);
        EXPECT_TRUE (file.existsAsFile()) << n;
        EXPECT_EQ (juce::File (p.getMetaForPreset (n)["path"].toString()), file) << n;
    }

    for (const auto& n : saved)
        EXPECT_EQ (p.getPresetFile (n).getParentDirectory().getFileName(), "User") << n;
    EXPECT_EQ (p.getPresetFile ("Four Preset 2").getParentDirectory().getFileName(), "Four Pack");

    // Nothing half written was taken for a preset of its own: the pack's folder holds its three.
    EXPECT_EQ (p.getPresetFile ("Four Preset 2").getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 3);
}

} // namespace presetsOnLibraryTest

// Finding a preset's sample bank: its name, its tree and audio files, the links the service
// gives, and what reading it does when something is missing.

#include "SynthTestSupport.h"

#include "framework/globals.h"
#include "presets/PresetAsset.h"
#include "presets/ToProperName.h"
#include "support/LinkLoops.h"
#include "synth/SampleBankFiles.h"
#include "synth/SampleBankWriter.h"

#include <algorithm>

namespace bankLookupTest
{
using namespace synthtest;

TEST (BankNames, ProperNamesAndFileSafeBankNames)
{
    // A run of spaces and underscores becomes one space, and a capital after a small letter starts
    // a new word, so "myBank" splits while "GRAND" stays whole. Only the first letter of a word is
    // raised. A separator in front is kept as one space, so "_lead" gives " Lead", not "Lead".
    const std::pair<const char*, const char*> proper[] = {
        { "my_bank", "My Bank" }, { "my  __ bank", "My Bank" }, { "myBank", "My Bank" }, { "_lead", " Lead" },
        { "GRAND piano", "GRAND Piano" }, { "piano2 soft", "Piano2 Soft" }, { "", "" },
    };
    for (auto [in, out] : proper)
        EXPECT_EQ (toProperName (in), out) << in;

    // Nothing in a bank name can lead out of a folder or act as a pattern.
    const std::pair<const char*, const char*> banks[] = {
        { "my_bank", "My Bank" }, { "k*ey?s", "K Ey S" }, { "../../etc/passwd", ".. .. Etc Passwd" },
        { "C:\\x", "C X" }, { "...", "" }, { "", "" }, { "Strings v1.2", "Strings V1.2" },
    };
    // Characters such as * ? : and both slashes turn into word breaks before the words are
    // capitalised, so ":\" in "C:\x" leaves a single space. Dots survive inside a name, as in
    // "V1.2" or ".. .. Etc Passwd", which without its slashes is just one odd file name. A name of
    // dots alone comes out empty, and callers have to take that as no bank.
    for (auto [in, out] : banks)
        EXPECT_EQ (SampleBankFiles::makeBankName (in), out) << in;

    // childNamed gives a direct child or the empty juce::File. Plain getChildFile would resolve
    // ".." to the parent folder and "a/b" to a grandchild, so a name from outside must not reach
    // it unchecked. The backslash form is refused on every platform, not only where it separates
    // folders.
    const auto folder = lumenara::test::makeTempFolder ("names");
    EXPECT_EQ (SampleBankFiles::childNamed (folder, "a b"), folder.getChildFile ("a b"));
    for (auto* bad : { "", ".", "..", "a/b", "..\\x" })
        EXPECT_EQ (SampleBankFiles::childNamed (folder, bad), juce::File()) << bad;
}

TEST (BankNames, ServiceLinksStayInsideTheDownloadsFolder)
{
    const auto downloads = SharedFolders::getUserFolder ("Downloads");

    // The link's path is rebuilt under the downloads folder with its escapes decoded, so %20
    // becomes a space. The producer's folder 5462 is stored as folder 1, the same mapping the
    // audio lookup uses for producer_id.
    EXPECT_EQ (PresetAsset::getLocalFileForDownload (juce::URL ("https://example.invalid/API/Media/5462/Lumenara%20Synth/Keys_sample.flac")),
               downloads.getChildFile ("API/Media/1/Lumenara Synth/Keys_sample.flac"));
    // The drive prefix is dropped and backslashes count as folder separators, leaving API/x.flac.
    EXPECT_EQ (PresetAsset::getLocalFileForDownload (juce::URL ("https://example.invalid/C:\\API\\x.flac")),
               downloads.getChildFile ("API/x.flac"));

    // The climb upwards is written plainly, with escaped dots and with escaped slashes, so the
    // path has to be judged after decoding. A link with no path is refused too, as it would name
    // the downloads folder itself.
    for (auto* link : { "https://example.invalid/API/../../../etc/passwd", "https://example.invalid/API/%2e%2e/%2e%2e/%2e%2e/x",
                        "https://example.invalid/..%2f..%2fx", "https://example.invalid/" })
        EXPECT_EQ (PresetAsset::getLocalFileForDownload (juce::URL (link)), juce::File()) << link;
}

//==============================================================================
namespace
{
    struct BankLookupTest : public SynthTest
    {
        juce::File presetsSfz = SharedFolders::getUserFolder ("Presets").getChildFile ("SFZ");
        juce::File media = SharedFolders::getUserFolder ("Downloads").getChildFile ("API/Media");

        // The child is created on first use, so even reading through this adds an empty "asset" to
        // the metadata. No undo manager is passed, so the change is not recorded for undo.
        juce::ValueTree asset() { return synth->metaTree.getOrCreateChildWithName ("asset", nullptr); }

        // Writes a one-letter file and dates it ageSeconds into the past, so that tests can set
        // which copy is newest without waiting between writes. An age of 0 means now.
        juce::File touch (const juce::File& f, juce::int64 ageSeconds)
        {
            writeText (f, "x");
            f.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::seconds ((double) ageSeconds));
            return f;
        }
    };
}

TEST_F (BankLookupTest, TheBankNameComesFromTheAssetThenTheMetadataThenTheState)
{
    // With no name in the asset, the metadata or the state, the result is an empty string. The
    // steps below add the sources from the weakest to the strongest, leaving the earlier ones set,
    // so each step also shows which source wins.
    EXPECT_EQ (synth->getSampleBankName(), "");

    synth->stateTree.setProperty ("SampleBankName", "old_state", nullptr);
    EXPECT_EQ (synth->getSampleBankName(), "Old State");

    synth->metaTree.setProperty ("SampleBankName", "my_strings", nullptr);
    EXPECT_EQ (synth->getSampleBankName(), "My Strings");

    // A downloaded preset names its bank by its asset's audio file.
    asset().setProperty ("title", "Strings sample", nullptr);
    // The file name is decoded, then loses its extension and the trailing "Sample", leaving
    // "Strings". It wins although the metadata still says "my_strings".
    asset().setProperty ("download_link", "https://example.invalid/API/Media/5462/Lumenara%20Synth/Strings%20Sample.flac", nullptr);
    EXPECT_EQ (synth->getSampleBankName(), "Strings");

    synth->metaTree.setProperty ("SampleBankName", "k*", nullptr);
    // Once the asset has no properties left, an empty asset child remains, and it must not hide
    // the metadata name. "k*" then gives "K", with no space left where the star was.
    asset().removeAllProperties (nullptr);
    EXPECT_EQ (synth->getSampleBankName(), "K");
}

TEST_F (BankLookupTest, TheNewestTreeCopyWinsAndNoneIsDeleted)
{
    synth->metaTree.setProperty ("SampleBankName", "Keys", nullptr);
    EXPECT_EQ (synth->getSampleBankSFZFile(), juce::File());

    // The bank this machine imported, when nothing was downloaded.
    const auto imported = touch (SampleBankFiles::getImportFolder().getChildFile ("Keys"), 0);
    EXPECT_EQ (synth->getSampleBankSFZFile(), imported);

    // The newest copy is written between the other two, so neither the first nor the last written
    // can win by chance. The imported copy, dated now, is younger than all three and still loses:
    // the import folder counts only when the presets folder has no copy.
    const auto oldest = touch (presetsSfz.getChildFile ("User/Keys.fx"), 300);
    const auto newest = touch (presetsSfz.getChildFile ("a/Keys.fx"), 10);
    const auto middle = touch (presetsSfz.getChildFile ("b/c/Keys.fx"), 100);
    EXPECT_EQ (synth->getSampleBankSFZFile(), newest);

    for (auto& f : { oldest, newest, middle, imported })
        EXPECT_TRUE (f.existsAsFile());

    // A pattern in the name matches nothing else.
    touch (presetsSfz.getChildFile ("User/Kx.fx"), 0);
    // As a wildcard, "K?.fx" would match the Kx.fx just written. The cleaned name is "K", for
    // which there is no file, and "*" below cleans to an empty name, which must not match every
    // tree.
    synth->metaTree.setProperty ("SampleBankName", "K?", nullptr);
    EXPECT_EQ (synth->getSampleBankSFZFile(), juce::File());
    synth->metaTree.setProperty ("SampleBankName", "*", nullptr);
    EXPECT_EQ (synth->getSampleBankSFZFile(), juce::File());
}

TEST_F (BankLookupTest, LinkLoopsAmongTheTreesEndTheSearchAndEachCopyIsFoundByItsOwnPath)
{
    using namespace lumenara::test;

    for (const auto loop : allLinkLoops)
    {
        // Each kind of loop starts from an empty folder, so links and copies from the previous
        // round cannot affect the result.
        presetsSfz.deleteRecursively();
        juce::int64 age = 300;
        // Ages fall by 100 seconds with each folder handed over (300, 200 and so on), so the last
        // one holds the newest copy. The expected path is that folder's own, not one that passes
        // through a link.
        makeLoopedFolder (presetsSfz, loop, [&] (const juce::File& f) { touch (f.getChildFile ("Keys.fx"), age); age -= 100; });

        const auto found = runBounded ("the search for a bank", [this] { return SampleBankFiles::findNewest (presetsSfz, "Keys.fx"); });
        EXPECT_EQ (found.getFullPathName(), presetsSfz.getChildFile ("two/Keys.fx").getFullPathName()) << nameOf (loop);
    }

    presetsSfz.deleteRecursively();
}

TEST_F (BankLookupTest, AStateThatNamesABankLoadsBesideLinksThatLoop)
{
    using namespace lumenara::test;
    presetsSfz.deleteRecursively();
    // The callback writes nothing, so the search meets the looping link without ever finding a
    // copy of the bank.
    makeLoopedFolder (presetsSfz, LinkLoop::toItself, [] (const juce::File&) {});

    // The name goes into the state tree before the state is saved, so it is the restored state
    // that starts the lookup.
    synth->stateTree.setProperty ("SampleBankName", "Keys", nullptr);
    juce::MemoryBlock state;
    synth->getStateInformation (state);

    // A host may restore a session on any thread.
    runBounded ("a state load", [&] { synth->setStateInformation (state.getData(), (int) state.getSize()); return true; });
    // Loading may go on after setStateInformation has returned, so the requests are read only once
    // it has finished.
    endProgramUnless (waitUntilLoaded (*synth, walkBoundMs), "a state load that names a bank");

    // No copy of the bank anywhere: it is asked for.
    EXPECT_TRUE (synth->apiAdaptor.getUnsentRequests().joinIntoString ("\n").contains ("presets/download_preset/: Keys of SFZ in User"));
    presetsSfz.deleteRecursively();
}

TEST_F (BankLookupTest, TheAudioIsLookedForInTheProducersMediaFolder)
{
    synth->metaTree.setProperty ("SampleBankName", "My Keys", nullptr);
    // A bank name alone is not enough: without an asset to give the producer's folder, the result
    // is the empty file.
    EXPECT_EQ (synth->getSampleBankAudioFile(), juce::File());

    asset().setProperty ("producer_id", 5462, nullptr);
    const auto folder = media.getChildFile ("1/Lumenara Synth");
    // Nothing is on disk yet, so this is the path where a download is expected, with underscores
    // for spaces. A file that exists under the spaced name is preferred, as the next step shows.
    EXPECT_EQ (synth->getSampleBankAudioFile(), folder.getChildFile ("My_Keys_sample.flac"));

    touch (folder.getChildFile ("My Keys_sample.flac"), 0);
    EXPECT_EQ (synth->getSampleBankAudioFile(), folder.getChildFile ("My Keys_sample.flac"));

    asset().setProperty ("producer_id", 77, nullptr);
    synth->metaTree.setProperty ("SampleBankName", "Rock & Roll", nullptr);
    // Producer 77 keeps its own number, unlike 5462. The "&" is dropped and the spaces on both
    // sides of it each become an underscore, hence the two in a row.
    EXPECT_EQ (synth->getSampleBankAudioFile(), media.getChildFile ("77/Lumenara Synth/Rock__Roll_sample.flac"));
}

TEST_F (BankLookupTest, MissingOrUnreadableBanksAreAskedForAndKept)
{
    synth->metaTree.setProperty ("SampleBankName", "Pads", nullptr);

    synth->loadSampleBank();
    EXPECT_EQ (numSounds(), 0);
    EXPECT_TRUE (synth->apiAdaptor.getUnsentRequests().joinIntoString ("\n").contains ("presets/download_preset/: Pads of SFZ in User"));

    // A tree that cannot be read is reported, kept, and asked for again.
    const auto broken = writeText (presetsSfz.getChildFile ("User/Pads.fx"), "not a tree");
    synth->loadSampleBank();
    EXPECT_TRUE (broken.existsAsFile());
    const auto unsent = synth->apiAdaptor.getUnsentRequests();
    // Requests pile up in the unsent list, so the count of 2 is the one from the load with no tree
    // plus the one for the unreadable tree.
    EXPECT_EQ (std::count_if (unsent.begin(), unsent.end(), [] (const juce::String& r) { return r.startsWith ("presets/download_preset/: Pads"); }), 2)
        << unsent.joinIntoString ("\n");

    // A readable tree whose audio has not arrived asks for the audio through its asset.
    sineWav ("pad.wav", 220.0);
    ASSERT_TRUE (loadSfz ("<region> sample=pad.wav"));
    // The bank is written to a separate folder and only its tree is copied into the presets, which
    // gives a valid tree without its audio. The sound from loadSfz stays loaded and is the one
    // counted below.
    const auto written = lumenara::test::makeTempFolder ("written").getChildFile ("Pads");
    ASSERT_TRUE (synth->saveSFZToFile (written).wasOk());
    ASSERT_TRUE (written.copyFileTo (broken));
    // The link also supplies the bank name and outranks the metadata, so its file name has to lead
    // to "Pads" as well, or the tree would not be found.
    asset().setProperty ("download_link", "https://example.invalid/API/Media/1/Lumenara%20Synth/Pads_sample.flac", nullptr);

    // Whatever played before plays on meanwhile.
    synth->loadSampleBank();
    EXPECT_EQ (numSounds(), 1);
    EXPECT_TRUE (synth->apiAdaptor.getUnsentRequests().joinIntoString ("\n").contains ("download: https://example.invalid/API/Media/1/Lumenara%20Synth/Pads_sample.flac"))
        << synth->apiAdaptor.getUnsentRequests().joinIntoString ("\n");

    // Downloaded audio that cannot be opened is reported and deleted, so that it is downloaded
    // again rather than taken for there.
    const auto arrived = writeText (media.getChildFile ("1/Lumenara Synth/Pads_sample.flac"), "not audio");
    synth->loadSampleBank();
    EXPECT_EQ (numSounds(), 1);
    EXPECT_FALSE (arrived.existsAsFile());
    EXPECT_TRUE (synth->getSfzInstrument().getMessages().joinIntoString ("\n").contains (arrived.getFullPathName() + ": deleted, to be downloaded again"));

    // Once downloaded whole, the bank plays.
    ASSERT_TRUE (SampleBankWriter::audioFileFor (written).copyFileTo (arrived));

    synth->loadSampleBank();
    EXPECT_EQ (numSounds(), 1) << synth->getSfzInstrument().getMessages().joinIntoString ("\n");
}

TEST_F (BankLookupTest, RefreshingThrowsAwayOnlyTheDownloadedCopies)
{
    synth->metaTree.setProperty ("name", "Organ", nullptr);
    synth->metaTree.setProperty ("SampleBankName", "Organ", nullptr);
    asset().setProperty ("producer_id", 1, nullptr);

    // All four files belong to the same bank name, so only their folders tell the downloaded
    // copies from the imported ones. An imported bank may have no copy on the service, so a
    // refresh must leave it alone.
    const auto imported = touch (SampleBankFiles::getImportFolder().getChildFile ("Organ"), 0);
    const auto importedAudio = touch (SampleBankFiles::getImportFolder().getChildFile ("Organ_sample.flac"), 0);
    const auto downloadedTree = touch (presetsSfz.getChildFile ("User/Organ.fx"), 0);
    const auto downloadedAudio = touch (media.getChildFile ("1/Lumenara Synth/Organ_sample.flac"), 0);

    synth->refreshPreset();

    EXPECT_FALSE (downloadedTree.existsAsFile());
    EXPECT_FALSE (downloadedAudio.existsAsFile());
    EXPECT_TRUE (imported.existsAsFile());
    EXPECT_TRUE (importedAudio.existsAsFile());
    EXPECT_EQ (synth->getCurrentPresetDebug(), "0\n0\n0\n0 : 0");
}

} // namespace bankLookupTest

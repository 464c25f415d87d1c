// A preset's bank and the service's description of its audio clip: a downloaded preset whose
// asset came without a description learns it before its bank audio is looked for, and plays
// once that audio has arrived; an asset without a title is asked about, once.

#include "SynthTestSupport.h"

#include "framework/ChainTestSupport.h"
#include "framework/globals.h"
#include "presets/PresetFile.h"
#include "presets/PresetFolders.h"
#include "support/DamagedBankAudio.h"
#include "support/StandinServer.h"
#include "synth/SampleBankFiles.h"

#include <algorithm>
#include <thread>

namespace bankAssetTest
{
using namespace synthtest;

namespace
{
    const juce::String clipInfoPath ("clip/get_audio_info/");

    struct BankAsset : public SynthTest
    {
        BankAsset()
        {
            prepare (48000.0, 512);
        }

        /** Imports a bank of one tone on a worker thread, as the batch importer does. */
        void importBank (const juce::String& bankName)
        {
            const auto sfz = folder.getChildFile (bankName + ".sfz");
            sineWav ("tone.wav", 220.0);
            writeText (sfz, "<region> sample=tone.wav lokey=0 hikey=127 pitch_keycenter=57\n");
            importBank (bankName, sfz);
        }

        /** Imports an SFZ instrument into a bank named bankName, as above. */
        void importBank (const juce::String& bankName, const juce::File& source)
        {
            const auto sfz = folder.getChildFile (bankName + ".sfz");
            if (source != sfz)
                ASSERT_TRUE (source.copyFileTo (sfz));

            std::thread worker ([&] { synth->loadSFZFile (sfz, true); });
            worker.join();
            ASSERT_TRUE (synth->getLastImportResult().wasOk()) << synth->getLastImportResult().getErrorMessage();
        }

        /** A bank as the service holds it: its tree already downloaded (as a preset of the
            product "SFZ"), its audio the clip of that number; and a store preset that names
            both, whose asset describes the clip as the service does, or says nothing yet.
            Returns the audio as the service serves it. */
        juce::File storeBank (const juce::String& bankName, int clipId, const juce::String& presetName, bool assetDescribed,
                              const juce::File& instrument = {})
        {
            if (instrument == juce::File())
                importBank (bankName);
            else
                importBank (bankName, instrument);

            const auto imports = SampleBankFiles::getImportFolder();
            const auto served = folder.getChildFile ("served").getChildFile (bankName + "_sample.flac");
            EXPECT_TRUE (served.getParentDirectory().createDirectory());
            EXPECT_TRUE (imports.getChildFile (bankName + "_sample.flac").moveFileTo (served));
            const auto tree = SharedFolders::getUserFolder ("Presets").getChildFile ("SFZ/User/" + bankName + ".fx");
            EXPECT_TRUE (tree.getParentDirectory().createDirectory());
            EXPECT_TRUE (imports.getChildFile (bankName).moveFileTo (tree));
            standin.addClip (clipId, served);

            juce::ValueTree meta ("meta");
            meta.setProperty ("name", presetName, nullptr);
            meta.setProperty ("product_name", synth->getName(), nullptr);
            meta.setProperty ("SampleBankName", bankName, nullptr);
            meta.setProperty ("asset_id", clipId, nullptr);

            if (assetDescribed)
            {
                juce::ValueTree asset ("asset");
                asset.setProperty ("id", clipId, nullptr);
                asset.setProperty ("title", bankName + "_sample", nullptr);
                asset.setProperty ("producer_id", 1, nullptr);
                asset.setProperty ("download_link", standin.getBase() + "API/Media/1/Lumenara%20Synth/" + bankName + "_sample.flac", nullptr);
                meta.appendChild (asset, nullptr);
            }

            const auto presetFile = PresetFolders::getUserPresetFile (synth->getName(), "Store Pack", presetName);
            EXPECT_TRUE (presetFile.getParentDirectory().createDirectory());
            EXPECT_TRUE (PresetFile::write (PresetFile::build (meta, lumenara::test::stateOf (*synth), presetName), presetFile).wasOk());

            // A preset bought in the store is in the library with what the store said of it
            // before it is loaded.
            if (assetDescribed)
            {
                meta.setProperty ("name", presetName, nullptr);
                synth->updateLibraryMeta (meta);
            }

            return served;
        }

        /** Where a download of a bank's audio lands. */
        static juce::File downloadedAudio (const juce::String& bankName)
        {
            return SharedFolders::getUserFolder ("Downloads").getChildFile ("API/Media/1/Lumenara Synth/" + bankName + "_sample.flac");
        }

        int downloadsOf (const juce::String& bankName) const
        {
            return standin.requestsTo ("API/Media/1/Lumenara Synth/" + bankName + "_sample.flac").size();
        }

        int clipInfoRequestsFor (const juce::String& field, const juce::String& value) const
        {
            int count = 0;
            for (const auto& r : standin.requestsTo (clipInfoPath))
                count += lumenara::test::StandinServer::fieldsOf (r)[field] == value ? 1 : 0;
            return count;
        }

        lumenara::test::StandinServer standin;
    };
}

TEST_F (BankAsset, ADownloadedPresetWhoseAssetCameEmptyPlaysOnceItsBankAudioArrives)
{
    ASSERT_TRUE (standin.isRunning());

    storeBank ("Arrival", 3001, "Arriving Keys", false);

    synth->clearSounds();
    synth->loadPreset ("Arriving Keys", true);

    // The first load finds no audio and asks for it; its arrival loads the preset again.
    const auto audio = downloadedAudio ("Arrival");
    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return audio.existsAsFile(); }, 30000));
    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return numSounds() > 0 && ! synth->isLoading(); }, 30000))
        << synth->getSfzInstrument().getMessages().joinIntoString ("\n");

    EXPECT_EQ (synth->getSampleBankAudioFile(), audio);
    EXPECT_GE (clipInfoRequestsFor ("id", "3001"), 1);

    const auto out = play (48000, { { 0, on (57) } });
    EXPECT_GT (rms (out, 0, 4800, 24000), 1.0e-3);
}

TEST_F (BankAsset, ADownloadedBankAudioThatCannotBePlayedIsFetchedAgain)
{
    ASSERT_TRUE (standin.isRunning());

    // What a download can leave: bytes that are no audio, and a file that opens but holds no
    // frames. Either kept its preset silent, and the download it asked for never came, as the
    // file was there. The presets describe their clips, as the store's do once asked.
    juce::MemoryBlock noFrames;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::MemoryOutputStream (noFrames, false), 48000.0, 2, 16, {}, 0));
    }

    const struct { const char* bank; int clip; juce::MemoryBlock damaged; } cases[] {
        { "Garbled", 3003, juce::MemoryBlock ("not audio at all", 16) },
        { "Emptied", 3004, noFrames },
    };

    for (const auto& c : cases)
    {
        // Each the first preset its instance loads.
        synth = std::make_unique<LumenaraSynthAP>();
        lumenara::test::waitUntilLoaded (*synth);
        prepare (48000.0, 512);

        const auto served = storeBank (c.bank, c.clip, juce::String (c.bank) + " Keys", true);
        const auto audio = downloadedAudio (c.bank);
        ASSERT_TRUE (audio.getParentDirectory().createDirectory());
        ASSERT_TRUE (audio.replaceWithData (c.damaged.getData(), c.damaged.getSize()));

        synth->clearSounds();
        synth->loadPreset (juce::String (c.bank) + " Keys", true);

        ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return numSounds() > 0 && ! synth->isLoading(); }, 30000))
            << c.bank << ": " << synth->getSfzInstrument().getMessages().joinIntoString ("\n");
        EXPECT_EQ (audio.getSize(), served.getSize()) << c.bank;
        EXPECT_EQ (downloadsOf (c.bank), 1) << c.bank;

        const auto out = play (48000, { { 0, on (57) } });
        EXPECT_GT (rms (out, 0, 4800, 24000), 1.0e-3) << c.bank;
    }
}

TEST_F (BankAsset, ADownloadedBankAudioWhoseFramesCannotBeDecodedIsFetchedAgain)
{
    ASSERT_TRUE (standin.isRunning());

    // Sound but for two bytes of its seek table, where libFLAC searched the stream for the
    // second region's frames for ever: the preset never finished loading.
    const auto& shape = lumenara::test::damagedBank::whileLoading;
    const auto served = storeBank ("Unsought", 3006, "Unsought Keys", true, lumenara::test::damagedBank::writeInstrument (folder, shape));
    juce::MemoryBlock sound;
    ASSERT_TRUE (served.loadFileAsData (sound));
    const auto damaged = lumenara::test::damagedBank::withSeekPointsPast2GB (sound, shape.damagedPoint);
    ASSERT_NE (damaged, sound);

    const auto audio = downloadedAudio ("Unsought");
    ASSERT_TRUE (audio.getParentDirectory().createDirectory());
    ASSERT_TRUE (audio.replaceWithData (damaged.getData(), damaged.getSize()));

    synth->clearSounds();
    synth->loadPreset ("Unsought Keys", true);

    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return numSounds() == 2 && ! synth->isLoading(); }, 30000))
        << synth->getSfzInstrument().getMessages().joinIntoString ("\n");
    juce::MemoryBlock fetched;
    EXPECT_TRUE (audio.loadFileAsData (fetched) && fetched == sound);
    EXPECT_EQ (downloadsOf ("Unsought"), 1);

    const auto out = play (48000, { { 0, on (64) } });
    EXPECT_GT (rms (out, 0, 2400, 4800), 1.0e-3);
}

TEST_F (BankAsset, BankAudioThatComesDamagedAgainIsKeptAndAudioBesideABankIsNeverDeleted)
{
    ASSERT_TRUE (standin.isRunning());

    // The service serves it damaged too: fetched once more, then kept, not fetched for ever.
    const auto served = storeBank ("Broken", 3005, "Broken Keys", true);
    ASSERT_TRUE (served.replaceWithText ("still not audio"));
    const auto audio = downloadedAudio ("Broken");
    ASSERT_TRUE (audio.getParentDirectory().createDirectory());
    ASSERT_TRUE (audio.replaceWithText ("not audio"));

    synth->loadPreset ("Broken Keys", true);
    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return audio.loadFileAsString() == "still not audio" && ! synth->isLoading(); }, 30000))
        << synth->getSfzInstrument().getMessages().joinIntoString ("\n");
    lumenara::test::pumpMessages (1500);
    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return ! synth->isLoading(); }, 30000));
    EXPECT_EQ (downloadsOf ("Broken"), 1);
    EXPECT_TRUE (audio.existsAsFile());

    // Frames that cannot be decoded, served so too: every region from the damage on is skipped,
    // and the download that is kept is said once, not once for each of those regions.
    const auto& shape = lumenara::test::damagedBank::whileLoading;
    const auto instrument = lumenara::test::damagedBank::writeInstrument (folder, shape);
    ASSERT_TRUE (instrument.appendText ("<region> sample=high.wav lokey=61 hikey=127 pitch_keycenter=64\n"));
    const auto servedRotten = storeBank ("Rotten", 3007, "Rotten Keys", true, instrument);
    juce::MemoryBlock sound;
    ASSERT_TRUE (servedRotten.loadFileAsData (sound));
    const auto damaged = lumenara::test::damagedBank::withSeekPointsPast2GB (sound, shape.damagedPoint);
    ASSERT_TRUE (servedRotten.replaceWithData (damaged.getData(), damaged.getSize()));
    const auto rotten = downloadedAudio ("Rotten");
    ASSERT_TRUE (rotten.getParentDirectory().createDirectory());
    ASSERT_TRUE (rotten.replaceWithData (damaged.getData(), damaged.getSize()));

    synth->loadPreset ("Rotten Keys", true);
    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return downloadsOf ("Rotten") == 1 && rotten.existsAsFile() && numSounds() > 0
                                                           && ! synth->isLoading(); }, 30000))
        << synth->getSfzInstrument().getMessages().joinIntoString ("\n");
    lumenara::test::pumpMessages (1500);
    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return ! synth->isLoading(); }, 30000));
    EXPECT_EQ (downloadsOf ("Rotten"), 1);

    const auto said = synth->getSfzInstrument().getMessages();
    EXPECT_EQ (std::count_if (said.begin(), said.end(), [] (const auto& m) { return m.contains ("downloaded again and still cannot be played"); }), 1)
        << said.joinIntoString ("\n");

    // A bank made on this machine: its audio beside it is the only copy there is.
    importBank ("Kept");
    const auto bank = SampleBankFiles::getImportFolder().getChildFile ("Kept");
    const auto beside = bank.getSiblingFile ("Kept_sample.flac");
    ASSERT_TRUE (beside.replaceWithText ("damaged by hand"));

    juce::Result loaded = juce::Result::ok();
    std::thread worker ([&] { loaded = synth->getSfzInstrument().loadReplacing (bank); });
    worker.join();
    EXPECT_TRUE (loaded.failed());
    EXPECT_EQ (beside.loadFileAsString(), "damaged by hand");
}

TEST_F (BankAsset, AnAssetWithoutATitleIsAskedAboutOnceWithoutWaiting)
{
    ASSERT_TRUE (standin.isRunning());
    standin.addClip (3002, sineWav ("Strings_sample.flac", 330.0));

    auto& meta = synth->metaTree;
    meta.setProperty ("SampleBankName", "Old Strings", nullptr);
    meta.getOrCreateChildWithName ("asset", nullptr).setProperty ("id", 3002, nullptr);

    // Named meanwhile by the metadata; the reply then titles the asset, which names the bank.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (synth->getSampleBankName(), "Old Strings");

    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return synth->getSampleBankName() == "Strings"; }, 20000));
    EXPECT_EQ (meta.getChildWithName ("asset")["title"].toString(), "Strings_sample");
    EXPECT_EQ (clipInfoRequestsFor ("id", "3002"), 1);

    // A clip the service does not know stays untitled, and is not asked about again and again.
    meta.getOrCreateChildWithName ("asset", nullptr).removeAllProperties (nullptr);
    meta.getOrCreateChildWithName ("asset", nullptr).setProperty ("id", 3999, nullptr);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (synth->getSampleBankName(), "Old Strings");

    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return clipInfoRequestsFor ("id", "3999") == 1 && ! synth->apiAdaptor.isBusy(); }, 20000));
    lumenara::test::pumpMessages (300);
    EXPECT_EQ (synth->getSampleBankName(), "Old Strings");
    lumenara::test::pumpUntil ([&] { return ! synth->apiAdaptor.isBusy(); }, 5000);
    EXPECT_EQ (clipInfoRequestsFor ("id", "3999"), 1);
}

} // namespace bankAssetTest
